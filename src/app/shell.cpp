/*
 * Carries out the menu's start and end actions on the shared AppContext. The start entry goes
 * through the environment, the version check, the user and the caption before it opens the
 * register, and stops at the first step that refuses. Both ways out first ask an open register
 * window whether it can end, then close the tables and end the program.
 */
#include "app/shell.h"

#include "app/startup.h"
#include "common/codepage.h"
#include "common/settings_files.h"

namespace irv {

void all_sets(AppContext& ctx) {
  ctx.frame.show_status_bar();
  ctx.st.err_info.clear();
}

std::string new_version_text(const ProgramState& st) {
  return std::string(
             "Jest to pierwsze uruchomienie nowej wersji programu. Zakres zmian wymaga weryfikacji "
             "dotychczasowych baz danych.\n"
             "Uruchom program ponownie i zacznij od opcji 'narzędzia', 'weryfikacja struktur'...\n"
             "\n"
             "Poprzednia wersja: ") +
         trim(st.ver_nr) + " z dnia: " + st.ver_dat + ", aktualna: " + trim(ap_ver) + " z dnia: " + ap_ver_data +
         "\nFolder podstawowy: " + st.sys_dir;
}

std::string new_version_title() { return std::string("NOWA WERSJA PROGRAMU ") + ap_name; }

bool check_ver(AppContext& ctx) {
  ProgramState& st = ctx.st;
  const std::string folder = st.p_main.empty() ? std::string(".") : st.p_main;
  // Startup::run sets these fields to the program's own version, so they are cleared first:
  // otherwise a missing version file could pass as a match.
  st.ver_nr.clear();
  st.ver_dat.clear();
  restore_reported(MemFile::version, folder, st, ctx.prompts);
  // Only the first six characters decide: with "v.1.20f" running, a stored "v.1.20e" is accepted
  // and "v.1.19f" refused. An empty stored version is refused too.
  if (st.ver_nr.substr(0, 6) != std::string(ap_ver).substr(0, 6)) {
    ctx.prompts.message(new_version_text(st), new_version_title(), kNewVersionMs, Icon::exclamation);
    return false;
  }
  // A differing letter or date is recorded; a failed write is reported but does not block the
  // start.
  if (trim(st.ver_nr) != ap_ver || trim(st.ver_dat) != ap_ver_data) {
    st.ver_nr = ap_ver;
    st.ver_dat = ap_ver_data;
    save_reported(MemFile::version, folder, st, ctx.prompts);
  }
  return true;
}

std::string register_caption(const ProgramState& st) {
  return std::string(kRegisterCaptionHead) + ap_name + " " + ap_ver + ") " + trim(st.line_adr1) + " " +
         trim(st.line_adr2) + " " + trim(st.line_adr3);
}

void main_irv(AppContext& ctx) {
  ProgramState& st = ctx.st;
  if (st.main_obj) {
    st.main_obj->focus_end_button();
    return;
  }
  all_sets(ctx);
  if (!check_ver(ctx)) return;
  if (ctx.hooks.get_user) {
    ctx.hooks.get_user(st);
    // One non-empty name is enough to go on. With both empty the program ends with code 0.
    if (st.has_imie.empty() && st.has_nazwisko.empty()) {
      ctx.end.end_program(0);
      return;
    }
  }
  ctx.frame.set_caption(register_caption(st));
  if (ctx.hooks.open_main_window) ctx.hooks.open_main_window(st);
}

void koniec_pracy(AppContext& ctx, std::string_view) {
  // A refusal leaves the tables open and the program running.
  if (ctx.st.main_obj != nullptr && !ctx.st.main_obj->prepare_end()) return;
  ctx.close_all_tables();
  // Read before end_program, which may close the windows.
  const FrameGeometry g = ctx.frame.geometry();
  ProgramState& st = ctx.st;
  st.scr_h = g.height;
  st.scr_w = g.width;
  st.scr_t = g.top;
  st.scr_l = g.left;
  const std::string folder = st.p_main.empty() ? std::string(".") : st.p_main;
  // The geometry is a convenience: a failed write is said, and the program ends all the same.
  save_reported(MemFile::scr, folder, st, ctx.prompts);
  ctx.end.end_program(0);
}

void zakonczenie_pracy(AppContext& ctx) {
  if (ctx.st.main_obj != nullptr && !ctx.st.main_obj->prepare_end()) return;
  ctx.close_all_tables();
  ctx.end.end_program(0);
}

void main_loop_pass(AppContext& ctx) {
  // Without this test the tables would be closed under an open register between two events.
  if (!ctx.st.main_obj) ctx.close_all_tables();
}

}  // namespace irv
