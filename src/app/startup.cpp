#include "app/startup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/shell.h"
#include "common/codepage.h"
#include "common/installation.h"
#include "common/mem_file.h"
#include "common/paths.h"
#include "data/napraw.h"
#include "data/repair.h"
#include "valuation/depreciation_run.h"
#include "valuation/left_documents.h"
#include "valuation/period.h"
#include "valuation/preparation_journal.h"
#include "valuation/run_journal.h"
#include "valuation/working_month.h"

namespace irv {
namespace fs = std::filesystem;

namespace {

bool ends_with_separator(const std::string& s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

}  // namespace

std::string first_caption() { return std::string(ap_name) + "   " + ap_ver + "   " + ap_ver_data; }

// Applied where the folder is opened; st.sys_dir keeps the typed text apart from outer blanks.
std::string native_folder(const std::string& text) { return local_path(trim(text)); }

// A folder already known wins. Otherwise trailing separators are dropped before "dane" is joined
// on, so "/opt/irv/" is treated like "/opt/irv", and "/" alone, which becomes empty, gives the
// relative "dane".
std::string sys_dir_proposal(const ProgramState& st, const std::string& folder) {
  if (!st.sys_dir.empty()) return st.sys_dir;
  std::string f = folder;
  while (ends_with_separator(f)) f.pop_back();
  return f.empty() ? std::string("dane") : path_join(f, "dane");
}

// The state takes the folder even when the write fails, and blank text is stored too;
// settle_working_folder tests for that afterwards.
Status accept_sys_dir(ProgramState& st, const std::string& folder, const std::string& text) {
  st.sys_dir = trim(text);
  return save_mem(MemFile::win_irv, folder.empty() ? std::string(".") : folder, st);
}

// False means only that the user cancelled, and the state is then untouched. A failed write is
// reported but still counts as an answer, so this run goes on with the typed folder.
bool get_sys_dir(ProgramState& st, const std::string& folder, StartupUi& ui, Prompts& prompts) {
  auto typed = ui.ask_sys_dir(sys_dir_proposal(st, folder));
  if (!typed) return false;
  Status s = accept_sys_dir(st, folder, *typed);
  if (!s.ok()) {
    prompts.message("Nie udało się zapisać pliku WIN_" + std::string(glob_sys) + ".MEM.\n" + s.to_string(),
                    kTitleWarning, 0, Icon::exclamation);
  }
  return true;
}

namespace {

// A settings file that is there but could not be read is said; a missing one is not.
bool reported(MemFile f, const Status& s, Prompts& prompts) {
  if (s.ok()) return true;
  if (s.cond() != Cond::not_found) {
    prompts.message("Plik ustawień " + std::string(mem_file_name(f)) +
                        " nie został odczytany; program używa wartości domyślnych.\n" + s.to_string(),
                    kTitleWarning, 0, Icon::exclamation);
  }
  return false;
}

// The working month comes through its one reader.
void restore_working_month_reported(const std::string& folder, ProgramState& st, Prompts& prompts) {
  reported(MemFile::miesiac, restore_working_month(folder, st), prompts);
}

}  // namespace

bool restore_reported(MemFile f, const std::string& folder, ProgramState& st, Prompts& prompts) {
  return reported(f, restore_mem(f, folder, st), prompts);
}

bool save_reported(MemFile f, const std::string& folder, const ProgramState& st, Prompts& prompts) {
  Status s = save_mem(f, folder, st);
  if (s.ok()) return true;
  prompts.message("Nie udało się zapisać pliku ustawień " + std::string(mem_file_name(f)) + ".\n" + s.to_string(),
                  kTitleWarning, 0, Icon::exclamation);
  return false;
}

bool Startup::run() {
  ProgramState& st = ctx_.st;
  // Constants and the first caption.
  st.ver_nr = ap_ver;
  st.ver_dat = ap_ver_data;
  st.glob_err = true;
  st.glob_file.clear();
  st.glob_dz.clear();
  st.glob_ktr = 0;
  ctx_.frame.set_size(600, 40);
  ctx_.frame.set_caption(first_caption());
  // The program-wide error handler.
  if (ctx_.hooks.install_error_handler) ctx_.hooks.install_error_handler(st);
  // Environment settings; the menu is built with the frame.
  all_sets(ctx_);
  // The installation settings must exist before anything else is settled.
  if (!settle_installation()) return false;
  if (!settle_working_folder()) return false;
  // The splash only where a database is.
  if (fs::exists("IRV.DBC")) {
    ui_.show_splash();
    ctx_.frame.set_visible(true);
  }
  load_settings();
  // Period dates of the working month.
  if (st.mm_miesiac < 1 || st.mm_miesiac > 12 || st.mm_rok < 1 || st.mm_rok > 9998) {
    // The file is left as it is for the administrator; this run works in January of this year.
    ctx_.prompts.message("Plik MIESIAC.MEM podaje niemożliwy miesiąc roboczy (" + std::to_string(st.mm_miesiac) + "/" +
                             std::to_string(st.mm_rok) + "). Program przyjmuje styczeń bieżącego roku.",
                         kTitleWarning, 0, Icon::exclamation);
    st.mm_miesiac = 1;
    st.mm_rok = ctx_.clock.today().year();
    st.mm_rok_rej = false;
  }
  fix_period_dates(st);
  check_database();
  final_caption();
  // The stop monitor may refuse the start.
  ui_.start_stop_monitor(glob_sys);
  return !ctx_.end.ended();
}

std::string Startup::start_folder() const {
  if (!ctx_.start_folder.empty()) return ctx_.start_folder;
  std::error_code ec;
  return utf8_path(fs::current_path(ec));
}

bool Startup::settle_installation() {
  const std::string start = start_folder();
  // A start folder of its own (the shared application data, or one named for this start) is
  // made at the first start.
  std::error_code ec;
  if (!fs::is_directory(fs_path(start), ec)) {
    fs::create_directories(fs_path(start), ec);
    if (!fs::is_directory(fs_path(start), ec)) {
      ctx_.prompts.message("Nie można utworzyć folderu ustawień początkowych programu:\n" + start +
                               (ec ? "\n" + ec.message() : std::string()),
                           kTitleRefusal, 0, Icon::stop);
      ctx_.end.end_program(1);
      return false;
    }
  }
  if (installation_exists(start)) return true;
  for (;;) {
    auto in = ui_.ask_installation();
    if (!in) {
      ctx_.end.end_program(1);
      return false;
    }
    Status s = write_installation(start, make_installation(in->adr1, in->adr2, in->adr3, in->biuro ? "1" : "",
                                                           in->general_password, in->special_password));
    std::fill(in->general_password.begin(), in->general_password.end(), '\0');
    std::fill(in->special_password.begin(), in->special_password.end(), '\0');
    if (s.ok()) return true;
    // Offer the window again: the user may have chosen a read-only start folder by mistake and
    // can still cancel.
    ctx_.prompts.message("Nie udało się zapisać danych instalacji w folderze " + start + ".\n" + s.to_string(),
                         kTitleRefusal, 0, Icon::stop);
  }
}

bool Startup::settle_working_folder() {
  ProgramState& st = ctx_.st;
  // The working folder as WIN_IRV.MEM of the start folder names it.
  st.sys_dir.clear();
  st.cur_dir = start_folder();
  restore_reported(MemFile::win_irv, st.cur_dir, st, ctx_.prompts);
  // None named: the user is asked for one.
  bool written_now = false;
  if (st.sys_dir.empty()) {
    ctx_.frame.set_visible(true);
    written_now = get_sys_dir(st, st.cur_dir, ui_, ctx_.prompts);
    if (trim(st.sys_dir).empty()) {
      ctx_.prompts.message(kTextNoSysDir, std::string(kTitleNoSysDir) + glob_sys, 0, Icon::stop);
      ctx_.end.end_program(1);
      return false;
    }
  }
  // The folder is made when missing and becomes the current one; a relative name lies in the
  // start folder.
  std::string work_name = native_folder(st.sys_dir);
  if (!is_full_path(work_name)) work_name = path_join(st.cur_dir, work_name);
  const fs::path work = fs_path(work_name);
  std::error_code ec;
  if (!fs::is_directory(work, ec)) {
    fs::create_directories(work, ec);
    if (ec || !fs::is_directory(work)) {
      // The folder chosen just now is forgotten again, so that the next start asks anew; one
      // that came from an existing WIN_IRV.MEM is left for the administrator to check.
      std::string hint;
      if (written_now) {
        fs::remove(fs_path(path_join(st.cur_dir, mem_file_name(MemFile::win_irv))), ec);
        hint = "Przy następnym uruchomieniu program ponownie zapyta o folder roboczy.";
      } else {
        hint = "Sprawdź, czy dysk jest dostępny, albo usuń plik WIN_" + std::string(glob_sys) + ".MEM z folderu " +
               st.cur_dir + ", aby wskazać inny folder.";
      }
      ctx_.prompts.message("Nie można utworzyć folderu roboczego:\n" + utf8_path(work) + "\n\n" + hint,
                           std::string(kTitleNoSysDir) + glob_sys, 0, Icon::stop);
      ctx_.end.end_program(1);
      return false;
    }
  }
  fs::current_path(work, ec);
  if (ec) {
    ctx_.prompts.message("Nie można przejść do folderu roboczego:\n" + utf8_path(work) + "\n" + ec.message(),
                         std::string(kTitleNoSysDir) + glob_sys, 0, Icon::stop);
    ctx_.end.end_program(1);
    return false;
  }
  st.p_main = utf8_path(fs::current_path());
  ctx_.frame.set_size(1, 1);
  ctx_.frame.set_visible(false);
  return true;
}

void Startup::load_settings() {
  ProgramState& st = ctx_.st;
  const ProgramState d;
  const std::string& w = st.p_main;
  Prompts& p = ctx_.prompts;
  // A table repair that the last run left cut short is finished or undone before anything opens.
  data::napraw_recover(w, p);
  // The documents and lendings a station killed in their middle left half made are taken back;
  // one whose card another station holds is being registered there now and is left to it.
  const LeftDocuments left = settle_left_documents(w);
  if (left.any()) p.message(left_documents_text(left), kTitleWarning, 0, Icon::exclamation);
  // The temporary files of settings written by a station killed before their rename.
  remove_left_temporaries(w);
  if (!st.cur_dir.empty() && st.cur_dir != w) remove_left_temporaries(st.cur_dir);
  // The company's address.
  st.foa_adr1 = d.foa_adr1;
  st.foa_adr2 = d.foa_adr2;
  st.foa_adr3 = d.foa_adr3;
  restore_reported(MemFile::foa, w, st, p);
  st.main_adr.clear();
  st.bri_adr.clear();
  // The environment again, the version and the frame's geometry.
  all_sets(ctx_);
  restore_reported(MemFile::version, w, st, p);
  st.glob_open = "SELECT";
  st.glob_err = true;
  st.glob_elp = 0;
  st.rep_this = false;
  st.scr_h = d.scr_h;
  st.scr_w = d.scr_w;
  st.scr_t = d.scr_t;
  st.scr_l = d.scr_l;
  restore_reported(MemFile::scr, w, st, p);
  shape_frame();
  // No user logged in yet.
  st.glob_open = "NOSELECT";
  st.reset_user();
  restore_reported(MemFile::version, w, st, p);
  // The working month. Without MIESIAC.MEM the register starts in January of the calendar year.
  const Date today = ctx_.clock.today();
  st.mm_miesiac = today.month();
  st.mm_rok = today.year();
  st.mm_rok_rej = false;
  if (!mem_exists(MemFile::miesiac, w)) {
    st.mm_miesiac = 1;
    // Written as a run writes the month: under the run's claim, and only while it is still
    // missing then and no run cut short waits to be settled (settling reads the month the dead
    // station left). Otherwise this station works with January in memory, or with the month the
    // station holding the claim has written meanwhile.
    RunClaim claim;
    if (claim.acquire(w).ok() && !mem_exists(MemFile::miesiac, w) && !run_journal_pending(w) &&
        !preparation_pending(w)) {
      save_reported(MemFile::miesiac, w, st, p);
    } else if (mem_exists(MemFile::miesiac, w)) {
      restore_working_month_reported(w, st, p);
    }
  } else {
    restore_working_month_reported(w, st, p);
  }
  // The posting file's and the lending list's type and folder.
  st.ulm_pth = default_ulm_pth();
  st.ulm_typ = d.ulm_typ;
  restore_reported(MemFile::ulm, w, st, p);
  st.wyp_pth = d.wyp_pth;
  st.wyp_typ = d.wyp_typ;
  if (mem_exists(MemFile::wyp, w)) {
    restore_reported(MemFile::wyp, w, st, p);
  } else {
    save_reported(MemFile::wyp, w, st, p);
  }
  // The document numbering, and the register window's filter.
  st.enum_ot = st.enum_zw = st.enum_wz = st.enum_bo = 0;
  if (!mem_exists(MemFile::num_par, w)) save_reported(MemFile::num_par, w, st, p);
  st.flt_nu = d.flt_nu;
  st.flt_um = d.flt_um;
  st.flt_wc = d.flt_wc;
  st.flt_nw = d.flt_nw;
  st.flt_st = d.flt_st;
  st.flt_kr = d.flt_kr;
  st.flt_dz = d.flt_dz;
  restore_reported(MemFile::flt, w, st, p);
}

void Startup::shape_frame() {
  ProgramState& st = ctx_.st;
  FrameGeometry g;
  g.top = std::max(st.scr_t, 100);
  g.left = std::max(st.scr_l, 20);
  g.height = st.scr_h;
  g.width = st.scr_w;
  ctx_.frame.shape(g);
  ctx_.frame.set_visible(true);
  ctx_.frame.set_caption(std::string(ap_name) + " " + ap_ver);

  Installation inst;
  Status s = read_installation(st.cur_dir, inst);
  if (s.ok()) {
    apply_installation(inst, st);
  } else {
    ctx_.prompts.message(
        "Nie udało się odczytać danych instalacji (" + std::string(kInstallationFile) + ").\n" + s.to_string(),
        kTitleWarning, 0, Icon::exclamation);
  }
  compute_company_line(st);
  std::string caption = "(" + std::string(ap_name) + " " + ap_ver;
  if (st.line_biuro == "1") caption += " biuro rachunkowe";
  caption += ") (" + st.main_adr + ")";
  ctx_.frame.set_caption(caption);
}

void Startup::check_database() {
  ctx_.frame.set_caption(kCaptionTesting);
  ctx_.close_all_tables();
  // All three files must be there; one missing brings the warning, yet start-up continues.
  const bool complete = fs::exists("IRV.DBC") && fs::exists("IRV.DCX") && fs::exists("IRV.DCT");
  if (!complete) ctx_.prompts.message(kTextNoDatabase, kTitleWarning, kNoDatabaseMs, Icon::exclamation);
}

void Startup::final_caption() {
  const ProgramState& st = ctx_.st;
  ctx_.frame.set_caption("(" + std::string(ap_name) + " " + ap_ver + ")  " + trim(st.line_adr1) + "     " +
                         trim(st.line_adr2) + " " + trim(st.line_adr3) + " " + st.bri_adr);
  FrameGeometry g = ctx_.frame.geometry();
  // Only shrinks: 1200 by 700 becomes 800 by 50, while a width of 600 stays.
  ctx_.frame.set_size(std::min(g.width, 800), std::min(g.height, 50));
  ctx_.frame.set_visible(true);
}

}  // namespace irv
