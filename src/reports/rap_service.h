// The service behind the reports window (and irvtool report/post): its fields and opening
// values, and each "Drukuj" and "Generuj" as the window runs them: build the list, copy it to a
// spreadsheet when asked, hand it to the printer, tell the user through the prompts. The screen
// only shows the fields and the two grids and forwards the buttons here.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/program_state.h"
#include "common/prompts.h"
#include "common/status.h"
#include "output/row_list.h"
#include "reports/posting.h"
#include "reports/report_copies.h"
#include "reports/report_lists.h"
#include "valuation/working_month.h"

namespace irv {

// What a report hands to the printer: the layout's name, its rows in print order and the texts
// beside them.
struct PrintJob {
  std::string layout;
  RowList rows;
  std::string title;   // replaces the layout's title when not empty
  std::string period;  // the line under the title
  std::map<std::string, std::string> values;
  bool summary_only = false;
};

class ReportPrinter {
 public:
  virtual ~ReportPrinter() = default;
  // Cond::cancelled when the user closed the printer dialog: nothing printed, not a failure.
  virtual Status print(const PrintJob& job) = 0;
};

// The window's fields.
struct RapFields {
  int miesiac = 0;         // "za miesiąc" of both sections (mirrored)
  int rok = 0;             // "rok:" of both sections
  bool by_dzial = true;    // "wg działów"; false: "wg klasyfikacji KRST"
  bool synthetic = false;  // "raport syntetyczny, bez listy środków"
  std::string folder;      // "folder raportów generowanych do pliku excel-a"
  KsiegaFilter filter;
  bool copy_ksiega = true, copy_plan = false, copy_stan = true, copy_nal = true, copy_realised = true;
  int realised_rok = 0;  // "Umorzenia zrealizowane: " year
  int ulm_typ = 1;       // "Typ.dekretacji"
  std::string ulm_pth;   // "plik z dekretami wyślij do:"
  // irvtool: the copy goes to this file instead of the reports folder.
  std::string copy_file;

  Grouping grouping() const { return by_dzial ? Grouping::by_dzial : Grouping::by_krst; }
};

// What a run came to.
enum class RunOutcome {
  done,     // printed (or the dialog cancelled), the copy written when asked
  refused,  // a refusal shown; nothing printed
  failed,   // a table or file could not be read or written; shown
};

// The period of the latest write-off (the last record in tag odpisy2 order); 0 and 0 when
// ODPISY is empty. ODPISY's order and current record are as they were afterwards. A failure of
// the table goes to the tables' conditions.
Status latest_write_off(const ReportTables& t, int& miesiac, int& rok);

// A pattern of the inventory book's filter that is not as long as its mask: the message to show,
// else empty.
std::string filter_problem(const KsiegaFilter& f);

// Refusal of a report when MIESIAC.MEM no longer holds the station's working month: names the
// month in the file.
std::string report_month_moved_message(const WorkingMonth& file);

class RapService {
 public:
  // `state`: the program state (working month, company line, FLT.MEM and ULM.MEM variables).
  // `working_folder`: where FLT.MEM and ULM.MEM are written (empty: they are not). A table's
  // failure goes to the tables' conditions (ReportTables) and is not shown again; any other
  // failure is shown.
  RapService(ReportTables tables, ProgramState& state, Prompts& prompts, ReportPrinter& printer,
             std::string working_folder);

  // The opening values of the fields: the latest write-off's period, the user's folder, ULM.MEM,
  // FLT.MEM, last year (of `today`) for the realised write-offs.
  RapFields opening_fields(Date today);

  // Each list is built telling `progress` (nullptr: nobody), finished once the list is built.
  void set_progress(Progress* progress) { progress_ = progress; }
  // Told when the month's list (grid 1) appears and when it is dropped (nullptr).
  void on_month_list(std::function<void(const std::vector<NalRow>*)> fn) { month_list_ = std::move(fn); }
  // Told before and after a long walk (the wait message of the realised write-offs).
  void on_busy(std::function<void(bool)> fn) { busy_ = std::move(fn); }

  // Each report and "Generuj" first read the working month from its file: when another station
  // moved it, the state takes that month (its listeners, the windows' headers, are told) and the
  // report is refused with report_month_moved_message. A list met by a registration while it is
  // built is refused with kMsgRepeatReport, and the state follows the month it left.
  RunOutcome print_ksiega(const RapFields& f);
  RunOutcome print_stan(const RapFields& f);
  RunOutcome print_nal(const RapFields& f);
  RunOutcome print_realised(const RapFields& f);
  RunOutcome print_plan(const RapFields& f);
  // "Generuj": the postings of the fields' month into ulm_pth, kept for grid 2; ULM.MEM stored
  // unless the month was refused. Postings with an empty account are named in a question
  // ("Nie" by default); "Nie" writes no file and keeps no postings (refused).
  RunOutcome generate(const RapFields& f);
  const PostingRun& postings() const { return posting_; }

  // The path of the last copy written (empty when none).
  const std::string& last_copy() const { return last_copy_; }

 private:
  RunOutcome fail(const Status& s);
  // A refusal (or a failure reading the file) when the working month moved; see print_ksiega.
  std::optional<RunOutcome> month_moved();
  // The list is built: whatever showed its progress goes away.
  void built() { progress().finish(); }
  // Writes the copy when asked; false when it was asked and could not be written.
  bool copy(bool wanted, const RapFields& f, const CopySpec& spec, const RowList& rows);
  RunOutcome print(PrintJob job);
  std::string month_period(int miesiac, int rok) const;

  ReportTables t_;
  ProgramState& st_;
  Prompts& prompts_;
  ReportPrinter& printer_;
  std::string folder_;
  Progress* progress_ = nullptr;
  Progress& progress() { return progress_ ? *progress_ : no_progress(); }
  std::function<void(const std::vector<NalRow>*)> month_list_;
  std::function<void(bool)> busy_;
  PostingRun posting_;
  std::string last_copy_;
};

}  // namespace irv
