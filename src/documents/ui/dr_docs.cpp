/*
 * Turns an operation document into print output. Each entry point packs its arguments into a job;
 * prepare then finds the layout and builds the print record, and the report code prints the two
 * together, on the printer or into a PDF file. The outcome is shared through the context: ctx.last
 * and ctx.last_pdf are overwritten by the next print, so they have to be read before it starts.
 */
#include "documents/ui/dr_docs.h"

#include <string>
#include <utility>

#include "documents/ui/drk_layouts.h"

namespace irv::docs {

namespace {

// user is copied into the stamp, so the job does not depend on the caller's text staying alive.
// The amounts are left for the caller to set, in the member that matches doc.
DocPrintJob job_of(DocKind doc, const DocHead& head, int rok, int miesiac, std::string_view user) {
  DocPrintJob job;
  job.doc = doc;
  job.head = head;
  job.stamp = DocStamp{rok, miesiac, std::string(user)};
  return job;
}

// The print record of the job with its looked-up texts, and its layout.
Status prepare(PrintContext& ctx, const DocPrintJob& job, RowList& record, report::Layout& layout) {
  // The layout is looked for first, so an unknown name costs no table reads and leaves record and
  // layout untouched.
  std::optional<report::Layout> l = find_document_layout(drk_layout_name(job.doc));
  if (!l) return Status::Error(Cond::not_found, drk_layout_name(job.doc), "brak układu wydruku");
  layout = std::move(*l);
  const DocTexts texts = look_up_texts(ctx.ta, job.head.krst, job.head.dzial, job.stamp.user);
  record = print_record(job, texts);
  return Status::Ok();
}

report::ReportValues values_of(const PrintContext& ctx) {
  report::ReportValues v;
  v.company = ctx.company;
  return v;
}

}  // namespace

Status print_document(PrintContext& ctx, const DocPrintJob& job) {
  // The printer dialog may change the process's folder; the working folder comes back.
  report::WorkingFolderGuard keep_folder;
  // Cleared at the start, so that a failed or cancelled print does not leave the path of an
  // earlier PDF behind.
  ctx.last_pdf.clear();
  RowList record;
  report::Layout layout;
  ctx.last = prepare(ctx, job, record, layout);
  if (ctx.last.ok())
    ctx.last = report::print_report(layout, record, values_of(ctx), ctx.parent, ctx.options, &ctx.last_pdf);
  return ctx.last;
}

Status print_document_to_pdf(PrintContext& ctx, const DocPrintJob& job, const std::string& pdf_path) {
  report::WorkingFolderGuard keep_folder;
  ctx.last_pdf.clear();
  RowList record;
  report::Layout layout;
  ctx.last = prepare(ctx, job, record, layout);
  if (ctx.last.ok()) ctx.last = report::print_to_pdf(layout, record, values_of(ctx), pdf_path);
  // Set only once the file is written; after a failure it stays empty.
  if (ctx.last.ok()) ctx.last_pdf = pdf_path;
  return ctx.last;
}

bool dr_OT(PrintContext& ctx, const DocHead& head, const OtAmounts& v, int rok, int miesiac, std::string_view user) {
  DocPrintJob job = job_of(DocKind::ot, head, rok, miesiac, user);
  job.ot = v;
  (void)print_document(ctx, job);
  return true;
}

bool dr_ZW(PrintContext& ctx, const DocHead& head, const ZwAmounts& v, int rok, int miesiac, std::string_view user) {
  DocPrintJob job = job_of(DocKind::zw, head, rok, miesiac, user);
  job.zw = v;
  (void)print_document(ctx, job);
  return true;
}

bool dr_WZ(PrintContext& ctx, const DocHead& head, const WzAmounts& v, int rok, int miesiac, std::string_view user) {
  DocPrintJob job = job_of(DocKind::wz, head, rok, miesiac, user);
  job.wz = v;
  (void)print_document(ctx, job);
  return true;
}

bool dr_BO(PrintContext& ctx, const DocHead& head, const BoAmounts& v, int rok, int miesiac, std::string_view user) {
  DocPrintJob job = job_of(DocKind::bo, head, rok, miesiac, user);
  job.bo = v;
  (void)print_document(ctx, job);
  return true;
}

Status reprint(PrintContext& ctx, const Card& card, const OperationRecord& r) {
  std::optional<DocPrintJob> job = reprint_job(card, r);
  if (!job) {
    ctx.last = Status::Error(Cond::invalid_argument, "rodzaj operacji „" + r.rodzaj + "”",
                             "ten rodzaj operacji nie ma dokumentu do wydruku");
    return ctx.last;
  }
  // The job is rebuilt from the card and the record, then takes the same path as a first print.
  return print_document(ctx, *job);
}

}  // namespace irv::docs
