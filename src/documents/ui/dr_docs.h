// The print procedures of the four operation documents: dr_OT, dr_ZW, dr_WZ, dr_BO. Each looks
// up the class, department and user texts, builds the one-row print record (printouts.h) and
// prints its layout (drk_layouts.h) through the printer dialog, without a preview unless asked;
// the working folder is as before afterwards. Also the reprint of a card's history record.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"
#include "data/table_access.h"
#include "documents/history.h"
#include "documents/printouts.h"
#include "ui/report_print.h"
#include "valuation/card.h"

class QWidget;

namespace irv::docs {

// Where and how the documents go. The tables KRST, DZ and KODY are read through `ta` when open.
struct PrintContext {
  explicit PrintContext(data::TableAccess& access) : ta(access) {}

  data::TableAccess& ta;
  QWidget* parent = nullptr;
  // Documents go to the printer dialog straight away; a PDF folder (or IRV_PRINT_TO_PDF) sends
  // them to files instead.
  report::PrintOptions options{{}, false};
  std::string company;  // the company line printed above the document (main_adr)

  // What the last print did: ok, Cond::cancelled when the dialog was closed, another condition
  // when the file or printer could not be written; and the PDF written, if any.
  Status last;
  std::string last_pdf;
};

// Prints one document. REQUIRES: nothing beyond `ctx`; missing tables give empty texts.
Status print_document(PrintContext& ctx, const DocPrintJob& job);
// Prints one document to the PDF file `pdf_path` (replacing it), for unattended use.
Status print_document_to_pdf(PrintContext& ctx, const DocPrintJob& job, const std::string& pdf_path);

// The print procedures; each answers true whatever the printer did (a cancelled dialog leaves
// the document registered). ctx.last tells what happened.
bool dr_OT(PrintContext& ctx, const DocHead& head, const OtAmounts& v, int rok, int miesiac, std::string_view user);
bool dr_ZW(PrintContext& ctx, const DocHead& head, const ZwAmounts& v, int rok, int miesiac, std::string_view user);
bool dr_WZ(PrintContext& ctx, const DocHead& head, const WzAmounts& v, int rok, int miesiac, std::string_view user);
bool dr_BO(PrintContext& ctx, const DocHead& head, const BoAmounts& v, int rok, int miesiac, std::string_view user);

// The reprint of the main window's history list: the document of record `r` of `card`, with the
// arguments of reprint_job(). Cond::invalid_argument (nothing printed) for a kind without a
// document; otherwise what the print did.
Status reprint(PrintContext& ctx, const Card& card, const OperationRecord& r);

}  // namespace irv::docs
