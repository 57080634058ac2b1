#pragma once

// Paper without a printer: the layouts as PDF files, and as print jobs.

#include "print/paged_document.h"
#include "print/print_report.h"

#include <QString>

class QIODevice;
class QPrinter;

namespace tallivo::print {

// Writes the report as a PDF: vector text in the embedded Japanese faces, the
// page size of the setup, the document's title. The file is written to a
// temporary file beside it and renamed over it only when complete, so a
// failed or stopped write leaves what was there. False with a message on
// failure, and without one when `progress` stopped it.
bool writePdf(const QString& path, const Report& report, Layout layout, const PageSetup& setup,
              QString* error, const PageProgress& progress = {});
// The same into an open device.
bool writePdf(QIODevice& out, const Report& report, Layout layout, const PageSetup& setup,
              QString* error, const PageProgress& progress = {});

// Prints the report on a printer already set up (queue, paper, copies).
// Stopped by `progress`, the job is aborted.
bool printReport(QPrinter& printer, const Report& report, Layout layout, QString* error,
                 const PageProgress& progress = {});

// The same for any document laid out on these pages (a count report, say).
bool writePdf(const QString& path, PagedDocument& document, const PageSetup& setup, QString* error,
              const PageProgress& progress = {});
bool writePdf(QIODevice& out, PagedDocument& document, const PageSetup& setup, QString* error,
              const PageProgress& progress = {});
bool printDocument(QPrinter& printer, PagedDocument& document, QString* error,
                   const PageProgress& progress = {});

} // namespace tallivo::print
