#pragma once

// Paper without a printer: the layouts as PDF files, and as print jobs.

#include "core/result.h"
#include "print/paged_document.h"
#include "print/print_report.h"

#include <QString>

class QIODevice;
class QPrinter;

namespace tallivo::print {

// How a write or a print that `progress` may stop ended, when nothing failed.
enum class Finished { Done, Stopped };

// Writes the report as a PDF: vector text in the embedded Japanese faces, the
// page size of the setup, the document's title. The file is written to a
// temporary file beside it and renamed over it only when complete, so a
// failed or stopped write leaves what was there; it keeps who may read the
// file it replaces (ui/whole_file.h). A failure's reason names the file and
// says why.
Result<Finished> writePdf(const QString& path, const Report& report, Layout layout,
                          const PageSetup& setup, const PageProgress& progress = {});
// The same into an open device.
Result<Finished> writePdf(QIODevice& out, const Report& report, Layout layout,
                          const PageSetup& setup, const PageProgress& progress = {});

// Prints the report on a printer already set up (queue, paper, copies).
// Stopped by `progress`, the job is aborted.
Result<Finished> printReport(QPrinter& printer, const Report& report, Layout layout,
                             const PageProgress& progress = {});

// The same for any document laid out on these pages (a count report, say).
Result<Finished> writePdf(const QString& path, PagedDocument& document, const PageSetup& setup,
                          const PageProgress& progress = {});
Result<Finished> writePdf(QIODevice& out, PagedDocument& document, const PageSetup& setup,
                          const PageProgress& progress = {});
Result<Finished> printDocument(QPrinter& printer, PagedDocument& document,
                               const PageProgress& progress = {});

} // namespace tallivo::print
