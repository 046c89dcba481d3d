#include "app/application.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "app/get_sys_dir.h"
#include "app/info_prg.h"
#include "app/installation_window.h"
#include "app/register_window.h"
#include "app/shell.h"
#include "app/starter.h"
#include "app/startup.h"
#include "common/paths.h"
#include "console/ui/com_line.h"
#include "data/check_sys.h"
#include "data/ui/imp_irv.h"
#include "diversions/ui/game1.h"
#include "diversions/ui/game2.h"
#include "register/ui/firm_adr.h"
#include "ui/progress_dialog.h"
#include "ui/text.h"
#include "users/ui/get_user.h"
#include "users/ui/get_users.h"
#include "users/ui/has_og.h"
#include "valuation/left_documents.h"
#include "valuation/preparation_rebuild.h"

namespace irv {

std::optional<InstallationInput> QtStartupUi::ask_installation() {
  InstallationWindow w(ctx_.prompts, parent_);
  if (w.exec() != QDialog::Accepted) return std::nullopt;
  return w.take_input();
}

std::optional<std::string> QtStartupUi::ask_sys_dir(const std::string& proposal) {
  GetSysDir w(utf8_to_qstring(proposal), parent_);
  if (w.exec() != QDialog::Accepted) return std::nullopt;
  return qstring_to_utf8(w.text());
}

void QtStartupUi::show_splash() {
  auto* s = new Starter(QString::fromUtf8(ver_sys), QString::fromUtf8(ver_opis), utf8_to_qstring(ctx_.st.ver_nr),
                        utf8_to_qstring(ctx_.st.ver_dat), parent_);
  s->show();
}

void QtStartupUi::start_stop_monitor(const std::string& system_code) {
  auto m = std::make_unique<StopMonitor>(system_code, ctx_.st.p_main, drive_root_of(ctx_.st.p_main), ctx_.clock,
                                         ctx_.prompts, ctx_.end);
  m->flush_all = ctx_.hooks.flush_all;
  stop_ = std::make_unique<StopSys>(std::move(m));
}

Application::Application(AppHooks hooks)
    : frame_(std::make_unique<MainFrame>(clock_)), prompts_(frame_.get()),
      db_(st_, prompts_, end_, clock_), ctx_{st_, *frame_, prompts_, end_, clock_, std::move(hooks), {}},
      ui_(ctx_, frame_.get()) {
  db_.fill_hooks(ctx_.hooks);
  if (!ctx_.hooks.get_user)
    ctx_.hooks.get_user = [this](ProgramState& st) {
      get_user(st, db_.access(), prompts_, clock_, glob_sys, frame_.get());
    };
  if (!ctx_.hooks.open_main_window)
    ctx_.hooks.open_main_window = [this](ProgramState& st) {
      open_register_window(db_, st, prompts_, clock_, end_, nullptr);
    };
  end_.before_end = [this] {
    db_.close_all();
    frame_->allow_close();
    QApplication::closeAllWindows();
  };
  connect_menu();
}

Application::~Application() = default;

int Application::run() {
  Startup startup(ctx_, ui_);
  if (!startup.run()) return end_.exit_code();
  // The main loop: the event loop, with the tables closed after every menu action while the
  // main register window is not open.
  main_loop_pass(ctx_);
  const int code = QApplication::exec();
  return end_.ended() ? end_.exit_code() : code;
}

void Application::act(const std::function<void()>& f) {
  f();
  if (!end_.ended()) main_loop_pass(ctx_);
}

void Application::connect_menu() {
  const MenuActions& m = frame_->menu();
  const std::pair<QAction*, data::MaintMode> maintenance[] = {{m.reindex, data::MaintMode::reindex},
                                                              {m.structure, data::MaintMode::verify},
                                                              {m.after_failure, data::MaintMode::after_failure},
                                                              {m.dos_import, data::MaintMode::import_dos}};
  for (const auto& [action, mode] : maintenance) {
    connect(action, &QAction::triggered, this, [this, mode = mode] { act([this, mode] { maintain(mode); }); });
  }
  // The user list runs beside an open register window and leaves its tables alone: it opens KODY
  // itself when KODY is not open, and the main loop's pass closes the tables when no register
  // window needs them.
  connect(m.user_codes, &QAction::triggered, this,
          [this] { act([this] { sys_kody(st_, db_.access(), prompts_, "", frame_.get()); }); });
  connect(m.command_line, &QAction::triggered, this, [this] { act([this] { command_window(); }); });
  connect(m.biorhythms, &QAction::triggered, this, [this] { act([this] { game1(clock_, frame_.get()); }); });
  connect(m.affinities, &QAction::triggered, this, [this] { act([this] { game2(clock_, frame_.get()); }); });
  connect(m.start, &QAction::triggered, this, [this] { act([this] { main_irv(ctx_); }); });
  connect(m.quit_now, &QAction::triggered, this, [this] { act([this] { zakonczenie_pracy(ctx_); }); });
  connect(m.end_of_work, &QAction::triggered, this, [this] { act([this] { koniec_pracy(ctx_, "FULL"); }); });
  connect(m.info, &QAction::triggered, this, [this] { act([this] { show_info(); }); });
  connect(m.served_company, &QAction::triggered, this, [this] {
    act([this] {
      FirmAdr w(st_, prompts_, st_.p_main, frame_.get());
      w.exec();
    });
  });
}

void Application::maintain(data::MaintMode mode) {
  data::MaintEnv m{st_, prompts_, end_, st_.p_main, [this] { db_.close_all(); }, pause_for_events};
  // A damaged journal of a document, then one of the run, is offered its way out once the tables
  // are verified: the booking journal first (its way out may leave the preparation's to finish),
  // then the preparation's.
  m.after_verification = [this] {
    (void)offer_card_journal_way_out(st_.p_main, prompts_, true);
    if (offer_run_journal_way_out(st_.p_main, prompts_, true) == PreparationOutcome::declined) return;
    (void)offer_preparation_rebuild(st_.p_main, prompts_, true);
  };
  data::MaintHooks hooks{[this] { return has_og(st_, prompts_, frame_.get()) == "X"; },
                         [this, &m] { imp_dat(m, frame_.get()); }, ui::dialog_progress_factory(frame_.get())};
  (void)data::CHECK_SYS(mode, m, hooks);
}

void Application::command_window() {
  // Closing the tables under an open register window would pull them from under it.
  if (st_.main_obj != nullptr) {
    prompts_.message(data::kMsgCloseWindows, data::kTitleNotAvailable, kAutoCloseMs, Icon::exclamation);
    return;
  }
  com_line(
      db_.access(), st_, clock_, prompts_, [this] { ctx_.close_all_tables(); }, frame_.get());
}

void Application::show_info() {
  if (info_) {
    info_->raise();
    return;
  }
  auto* w = new InfoPrg(QStringLiteral("EWIDENCJA ŚRODKÓW TRWAŁYCH"), st_, frame_.get());
  connect(w, &InfoPrg::change_requested, this, [this] { change_sys_dir(); });
  info_ = w;
  w->show();
}

void Application::change_sys_dir() {
  // The folder window writes WIN_IRV.MEM into the start folder itself, where the next start
  // looks for it; the working folder gets no copy of it.
  get_sys_dir(st_, st_.cur_dir, ui_, prompts_);
  save_reported(MemFile::win_irv, st_.cur_dir, st_, prompts_);
  ctx_.close_all_tables();
  end_.end_program(0);
}

}  // namespace irv
