/*
 * Runs the reports and the posting export behind one screen. Each print method takes the same
 * course: month_moved stops it when the working month has changed, the rows are built while
 * progress is shown, a workbook copy is written if wanted, and the sorted list goes to the
 * printer. Problems pass through fail, which shows a message where one is due and turns the status
 * into an outcome. All runs share st_, which holds the working month, the filter and the export
 * settings; print_ksiega and generate also store and save their part of it.
 */
#include "reports/rap_service.h"

#include <utility>

#include "common/codepage.h"
#include "common/helpers.h"
#include "common/settings_files.h"
#include "data/keep_place.h"
#include "data/record_reader.h"
#include "data/schema.h"
#include "output/xls_writer.h"
#include "valuation/period.h"
#include "valuation/working_month.h"

namespace irv {

Status latest_write_off(const ReportTables& t, int& miesiac, int& rok) {
  // Both stay 0 when the table has no records or cannot be read.
  miesiac = 0;
  rok = 0;
  if (!t.odpisy) return Status::Error(Cond::invalid_argument, "raporty", "tabela ODPISY nie jest otwarta");
  data::DbfTable& o = *t.odpisy;
  const data::OdpisyReader rd(o.layout());
  Status s = rd.ok();
  {
    // The place is back before a failure is reported (its handler may close the tables).
    const data::KeepPlace keep(&o);
    // In month order the last record is the latest one; eof after go_bottom means that the table
    // is empty.
    if (s.ok()) s = o.set_order(data::odpisy::kByMonth);
    if (s.ok()) s = o.go_bottom();
    if (s.ok() && !o.eof()) {
      miesiac = rd.number(o.current().bytes(), data::odpisy::Field::miesiac);
      rok = rd.number(o.current().bytes(), data::odpisy::Field::rok);
    }
  }
  return data::TableGuard(t.conditions, "raporty").failed(data::OpKind::read, o, "latest write-off", s);
}

std::string filter_problem(const KsiegaFilter& f) {
  if (utf8_to_cp1250(f.kr).size() != 11)
    return "Wzorzec KRST musi mieć 11 znaków, jak 491-?\?\?\?-?\? (znak ? pasuje do każdego).";
  if (utf8_to_cp1250(f.dz).size() != 4) return "Wzorzec działu musi mieć 4 znaki, jak ???? (znak ? pasuje do każdego).";
  return {};
}

RapService::RapService(ReportTables tables, ProgramState& state, Prompts& prompts, ReportPrinter& printer,
                       std::string working_folder)
    : t_(std::move(tables)), st_(state), prompts_(prompts), printer_(printer), folder_(std::move(working_folder)) {}

RapFields RapService::opening_fields(Date today) {
  RapFields f;
  Status s = latest_write_off(t_, f.miesiac, f.rok);
  // A failure is shown but does not keep the screen from opening: the month and year are 0 then,
  // and the other fields are still filled.
  if (!s.ok()) fail(s);
  f.folder = st_.has_folder;
  f.ulm_typ = st_.ulm_typ;
  f.ulm_pth = st_.ulm_pth;
  f.filter = filter_of(st_);
  // The year offered is the one before: a date in 2025 offers 2024. Without a date the working
  // year is counted back instead.
  f.realised_rok = today.empty() ? st_.mm_rok - 1 : today.year() - 1;
  return f;
}

std::string report_month_moved_message(const WorkingMonth& file) {
  return month_moved_message(file, "raport nie został wykonany",
                             "Wykonaj go jeszcze raz, żeby objął aktualny miesiąc.");
}

// No value means that the report may go on; a value is the outcome the caller must return at once.
// Without a folder there is nothing to compare with, and the check is passed.
std::optional<RunOutcome> RapService::month_moved() {
  if (t_.folder.empty()) return std::nullopt;
  std::optional<WorkingMonth> moved;
  Status s = follow_working_month(t_.folder, st_, moved);
  if (!s.ok()) return fail(s);
  if (!moved) return std::nullopt;
  built();  // nothing will be built: no progress window over the message
  prompts_.message(report_month_moved_message(*moved), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
  return RunOutcome::refused;
}

// The two silent cases come first, so the user is not told of a cancel of his own or of an error
// already explained. Known refusals show their own text, and whatever is left goes to
// show_failure.
RunOutcome RapService::fail(const Status& s) {
  if (s.cond() == Cond::cancelled) return RunOutcome::refused;  // the user stopped it
  if (s.was_handed_over()) return RunOutcome::failed;           // the error handler has said what befell the table
  // A registration elsewhere met while the list was built: the next report is built for the month
  // it left.
  if (s.refusal() == Refusal::repeat_report && !t_.folder.empty()) {
    std::optional<WorkingMonth> moved;
    // The result of this second look is dropped, because the refusal that led here is the message
    // to show.
    follow_working_month(t_.folder, st_, moved).ignore();
  }
  // The refusals the lists and the export answer with are their own messages.
  switch (s.refusal()) {
    case Refusal::month_not_computed:
    case Refusal::bad_month:
    case Refusal::repeat_report:
    case Refusal::folder_problem:
      prompts_.message(s.context(), kTitleRefusal, kAutoCloseMs, Icon::exclamation);
      return RunOutcome::refused;
    default: break;
  }
  show_failure(prompts_, s);
  return RunOutcome::failed;
}

// False means that a wanted copy failed; a copy not asked for counts as true. The callers print
// all the same and report the failure afterwards.
bool RapService::copy(bool wanted, const RapFields& f, const CopySpec& spec, const RowList& rows) {
  // Cleared first, so last_copy_ names a file only when this call has written one.
  last_copy_.clear();
  if (!wanted) return true;
  std::string path, message;
  Status s;
  if (!f.copy_file.empty()) {
    // A file named in the fields is used as it stands; otherwise write_copy gives back both the
    // path and the message.
    path = f.copy_file;
    s = write_xls(path, rows, spec.columns);
    message = s.ok() ? spec.done_prefix + path : "Nie udało się zapisać pliku " + path + ": " + s.detail();
  } else {
    s = write_copy(reports_folder(f.folder, folder_), spec, rows, path, message);
  }
  if (!s.ok()) {
    prompts_.message(message, kTitleRefusal, kAutoCloseMs, Icon::stop);
    return false;
  }
  last_copy_ = path;
  prompts_.message(message, kTitleDone, kAutoCloseMs);
  return true;
}

RunOutcome RapService::print(PrintJob job) {
  job.values.emplace("rok", std::to_string(st_.mm_rok));
  Status s = printer_.print(job);
  // Cancelling the print counts as done, unlike a cancel while the rows are built, which fail
  // turns into refused.
  if (!s.ok() && s.cond() != Cond::cancelled) return fail(s);
  return RunOutcome::done;
}

std::string RapService::month_period(int miesiac, int rok) const {
  return "za miesiąc: " + mies(miesiac) + "  " + std::to_string(rok);
}

RunOutcome RapService::print_ksiega(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  if (std::string problem = filter_problem(f.filter); !problem.empty()) {
    built();
    prompts_.message(problem, kTitleRefusal, kAutoCloseMs, Icon::exclamation);
    return RunOutcome::refused;
  }
  store_filter(f.filter, st_);
  Status s;
  // A filter that cannot be saved is reported, yet the report goes on with it.
  if (!folder_.empty() && !(s = save_mem(MemFile::flt, folder_, st_)).ok()) fail(s);
  std::vector<KiRow> rows;
  s = build_ksiega(t_, st_, f.filter, rows, progress());
  built();
  if (!s.ok()) return fail(s);
  // Sorted before the copy, so the workbook and the printout share one order. The other reports
  // write the copy first, in the order the rows were built.
  sort_ksiega(rows, f.grouping());
  const RowList list = ksiega_rows(rows);
  const bool copied = copy(f.copy_ksiega, f, ksiega_copy(), list);
  PrintJob job{
      f.by_dzial ? "dr_ki1" : "dr_ki2", list, {}, "stan na dzień: " + dat_akt2(st_).to_text(), {}, f.synthetic};
  RunOutcome o = print(std::move(job));
  return copied ? o : RunOutcome::failed;
}

RunOutcome RapService::print_stan(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  std::vector<Card> rows;
  Status s = build_stan(t_, st_, rows, progress());
  built();
  if (!s.ok()) return fail(s);
  Dictionaries d;
  if (!(s = load_dictionaries(t_, d)).ok()) return fail(s);
  const bool copied = copy(f.copy_stan, f, stan_copy(st_), stan_rows(rows, d));
  sort_stan(rows, f.grouping());
  // stan_rows is called a second time because sort_stan has changed the order since the copy was
  // made.
  PrintJob job{f.by_dzial ? "stan_kr1" : "stan_kr2",
               stan_rows(rows, d),
               {},
               "rok " + std::to_string(st_.mm_rok) + ", stan po naliczeniach do dnia " + dat_akt2(st_).to_text(),
               {},
               f.synthetic};
  RunOutcome o = print(std::move(job));
  return copied ? o : RunOutcome::failed;
}

RunOutcome RapService::print_nal(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  std::vector<NalRow> rows;
  Status s = build_month(t_, st_, f.miesiac, f.rok, rows, progress());
  built();
  if (!s.ok()) return fail(s);
  Dictionaries d;
  if (!(s = load_dictionaries(t_, d)).ok()) return fail(s);
  // The callback gets the address of the local rows, so the nullptr call below must be reached
  // before this method ends. Keep early returns out of the stretch between them.
  if (month_list_) month_list_(&rows);
  const bool copied = copy(f.copy_nal, f, nal_copy(f.miesiac, f.rok), nal_rows(rows, d));
  sort_month(rows, f.grouping());
  // Told again, because the sorting has moved the rows the listener was given.
  if (month_list_) month_list_(&rows);
  PrintJob job{
      f.by_dzial ? "nal_mies1" : "nal_mies2", nal_rows(rows, d), {}, month_period(f.miesiac, f.rok), {}, f.synthetic};
  RunOutcome o = print(std::move(job));
  if (month_list_) month_list_(nullptr);
  return copied ? o : RunOutcome::failed;
}

RunOutcome RapService::print_realised(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  std::vector<RealisedRow> rows;
  if (busy_) busy_(true);
  Status s = build_realised(t_, f.realised_rok, rows, progress());
  built();
  // Switched off before the failure check, so an early return cannot leave the busy state on.
  if (busy_) busy_(false);
  if (!s.ok()) return fail(s);
  // A year without rows ends here, before an empty workbook or printout is made.
  if (rows.empty()) {
    prompts_.message(kMsgNothingInYear + std::to_string(f.realised_rok), kTitleRefusal, kAutoCloseMs,
                     Icon::exclamation);
    return RunOutcome::refused;
  }
  const bool copied = copy(f.copy_realised, f, realised_copy(f.realised_rok), realised_rows(rows));
  sort_realised(rows, f.grouping());
  PrintJob job{f.by_dzial ? "dr_um1" : "dr_um2",
               realised_rows(rows),
               "Amortyzacja - " + std::to_string(f.realised_rok),
               "rok " + std::to_string(f.realised_rok),
               {},
               f.synthetic};
  RunOutcome o = print(std::move(job));
  return copied ? o : RunOutcome::failed;
}

RunOutcome RapService::print_plan(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  std::vector<PlanRow> rows;
  if (busy_) busy_(true);
  // The plan takes its year from st_; no year from the fields is used.
  Status s = build_plan(t_, st_, rows, progress());
  built();
  if (busy_) busy_(false);
  if (!s.ok()) return fail(s);
  const bool copied = copy(f.copy_plan, f, plan_copy(st_.mm_rok), plan_rows(rows));
  sort_plan(rows, f.grouping());
  PrintJob job{f.by_dzial ? "plan_am1" : "plan_am2",
               plan_rows(rows),
               {},
               "miesiące zarejestrowane według umorzeń, pozostałe według bieżącego stanu kart",
               {},
               f.synthetic};
  RunOutcome o = print(std::move(job));
  return copied ? o : RunOutcome::failed;
}

RunOutcome RapService::generate(const RapFields& f) {
  if (std::optional<RunOutcome> refused = month_moved()) return *refused;
  // The postings of an earlier run are dropped at once, and posting_ is filled again only after a
  // success.
  posting_ = {};
  // 0 passes this test, and that is the month opening_fields gives when nothing is registered;
  // month_not_computed judges it next.
  if (f.miesiac < 0 || f.miesiac > 12)
    return fail(Status::Refused(Refusal::bad_month, Cond::invalid_argument, kMsgBadMonth));
  if (month_not_computed(st_, f.miesiac, f.rok))
    return fail(Status::Refused(Refusal::month_not_computed, Cond::invalid_argument, kMsgMonthNotComputed));
  PostingRun run;
  // The question comes once the list's progress is gone.
  const MissingAccounts ask = [this](const std::vector<int>& cards) {
    built();
    return prompts_.question(missing_accounts_question(cards), kTitleMissingAccounts, false, Icon::exclamation);
  };
  Status s = post_month(t_, st_, f.miesiac, f.rok, f.ulm_typ, f.grouping(), f.ulm_pth, run, progress(), ask);
  built();
  // The month passed its check: the type and the folder are kept, also when the folder failed.
  RunOutcome o = RunOutcome::done;
  if (!s.ok()) {
    // These two refusals concern the month itself, so they return before the settings are stored.
    // Any other failure goes through fail here and carries its outcome past the saving below.
    if (s.refusal() == Refusal::month_not_computed || s.refusal() == Refusal::repeat_report) return fail(s);
    o = fail(s);
  }
  st_.ulm_typ = f.ulm_typ;
  st_.ulm_pth = f.ulm_pth;
  if (!folder_.empty()) {
    Status saved = save_mem(MemFile::ulm, folder_, st_);
    // A failed save is shown but leaves the outcome as it was, since the postings file may already
    // be written.
    if (!saved.ok()) fail(saved);
  }
  if (o != RunOutcome::done) return o;
  // posting_ takes the run over, so the message below reads the path from there and no longer from
  // run.
  posting_ = std::move(run);
  prompts_.message(kMsgPostingsDone + posting_.path, kTitleDone, kAutoCloseMs);
  return RunOutcome::done;
}

}  // namespace irv
