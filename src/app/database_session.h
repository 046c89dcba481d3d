// The program's one table layer: the program-wide error handler and the access layer over the
// working folder, with the repair of corrupted tables behind the handler. The start-up installs
// the handler; the access layer is made on first use, in the working folder.
#pragma once

#include <memory>

#include "app/app_context.h"
#include "data/err_handle.h"
#include "data/table_access.h"

namespace irv {

// Waits so many milliseconds while the event loop goes on (status lines shown for a moment).
void pause_for_events(int ms);

class DatabaseSession {
 public:
  DatabaseSession(ProgramState& st, Prompts& prompts, ProgramEnd& end, const Clock& clock);
  ~DatabaseSession();

  // The handler for the whole program, installed early in the start-up.
  void install_error_handler();
  // The access layer over the working folder (`p_main`, set by the start-up); made when first
  // asked for. REQUIRES: the start-up has settled the working folder.
  data::TableAccess& access();
  bool has_access() const { return access_ != nullptr; }
  data::ErrHandle& handler() { return *handler_; }

  // Every table and container closed.
  void close_all();
  // Buffered table data written to disk.
  void flush_all();

  // Fills the hooks that are still empty with this session's.
  void fill_hooks(AppHooks& hooks);

 private:
  ProgramState& st_;
  Prompts& prompts_;
  ProgramEnd& end_;
  const Clock& clock_;
  std::unique_ptr<data::ErrHandle> handler_;
  std::unique_ptr<data::TableAccess> access_;
};

}  // namespace irv
