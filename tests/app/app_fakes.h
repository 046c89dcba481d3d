// Stand-ins for the frame and the start-up windows, recording what the start-up asked of them,
// and a fixture that runs each test in its own start folder and restores the current folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/frame.h"
#include "app/startup_ui.h"
#include "common/installation.h"
#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::test {

class RecordingFrame : public Frame {
 public:
  void set_caption(const std::string& text) override { captions.push_back(text); }
  std::string caption() const override { return captions.empty() ? std::string() : captions.back(); }
  void set_size(int width, int height) override {
    g.width = width;
    g.height = height;
  }
  void set_visible(bool v) override { visible = v; }
  bool is_visible() const override { return visible; }
  void shape(const FrameGeometry& s) override {
    shaped = s;
    g = s;
  }
  FrameGeometry geometry() const override { return g; }
  void show_status_bar() override { ++status_bar_calls; }

  std::vector<std::string> captions;
  FrameGeometry g;
  std::optional<FrameGeometry> shaped;
  bool visible = false;
  int status_bar_calls = 0;
};

class ScriptedStartupUi : public StartupUi {
 public:
  std::optional<InstallationInput> ask_installation() override {
    ++installation_asked;
    return installation_answer;
  }
  std::optional<std::string> ask_sys_dir(const std::string& proposal) override {
    proposals.push_back(proposal);
    return sys_dir_answer;
  }
  void show_splash() override { ++splashes; }
  void start_stop_monitor(const std::string& code) override { monitors.push_back(code); }

  std::optional<InstallationInput> installation_answer;
  std::optional<std::string> sys_dir_answer;
  int installation_asked = 0;
  std::vector<std::string> proposals;
  int splashes = 0;
  std::vector<std::string> monitors;
};

// Each test starts in a fresh start folder holding an installation file (hashed once per run,
// since hashing is slow) and gets its current folder back afterwards.
class StartFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(start.path());
  }
  void TearDown() override { std::filesystem::current_path(saved_cwd_); }

  // Copies a ready installation file into the start folder.
  void install(const std::string& adr1 = "Firma Testowa Sp. z o.o.", const std::string& adr2 = "00-001 Warszawa",
               const std::string& adr3 = "ul. Prosta 1", bool biuro = false) {
    Installation inst = base_installation();
    inst.line_adr1 = adr1;
    inst.line_adr2 = adr2;
    inst.line_adr3 = adr3;
    inst.line_biuro = biuro ? "1" : "";
    ASSERT_TRUE(write_installation(start.str(), inst).ok());
  }

  static const Installation& base_installation() {
    static const Installation inst = make_installation("a", "b", "c", "", "OGOLNE", "SPECJALNE");
    return inst;
  }

  AppContext context() { return AppContext{st, frame, prompts, end, clock, {}, {}}; }

  TempDir start;
  ProgramState st;
  RecordingFrame frame;
  ScriptedPrompts prompts;
  RecordingProgramEnd end;
  ManualClock clock{DateTime::from_parts(2025, 6, 15, 10, 0, 0).value()};

 private:
  std::filesystem::path saved_cwd_;
};

}  // namespace irv::test
