/*
 * Makes the error handler and the access layer at most once each and keeps them for the session.
 * The access layer depends on the handler, so access() installs the handler first. Until access()
 * has run, close_all() and flush_all() do nothing. The hooks filled here capture this session, so
 * it must outlive them.
 */
#include "app/database_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "data/napraw.h"
#include "ui/progress_dialog.h"

namespace irv {

void pause_for_events(int ms) {
  // Events handled during the wait can call back into the program before this returns.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

DatabaseSession::DatabaseSession(ProgramState& st, Prompts& prompts, ProgramEnd& end, const Clock& clock)
    : st_(st), prompts_(prompts), end_(end), clock_(clock) {}

DatabaseSession::~DatabaseSession() = default;

void DatabaseSession::install_error_handler() {
  if (handler_) return;
  data::ErrEnv env{st_, prompts_, end_, clock_, {}, {}, {}};
  // The handler shows its status line for a moment; the event loop keeps running meanwhile.
  env.pause = pause_for_events;
  handler_ = std::make_unique<data::ErrHandle>(std::move(env));
}

data::TableAccess& DatabaseSession::access() {
  install_error_handler();
  if (!access_) {
    // p_main is read at this first call; changing it later does not rebuild the layer.
    access_ = std::make_unique<data::TableAccess>(st_, *handler_, prompts_, st_.p_main);
    data::install_napraw(*access_, prompts_, clock_, ui::dialog_progress_factory());
  }
  return *access_;
}

void DatabaseSession::close_all() {
  if (access_) access_->close_all();
}

void DatabaseSession::flush_all() {
  if (access_) access_->flush_all();
}

void DatabaseSession::fill_hooks(AppHooks& hooks) {
  if (!hooks.install_error_handler) hooks.install_error_handler = [this](ProgramState&) { install_error_handler(); };
  if (!hooks.close_all_tables) hooks.close_all_tables = [this](ProgramState&) { close_all(); };
  if (!hooks.flush_all) hooks.flush_all = [this] { flush_all(); };
}

}  // namespace irv
