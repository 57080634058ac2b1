/*
 * Draws a laid-out document on a PDF writer or a printer and tells done, stopped and failed apart.
 * The overloads that take a Report make the document and pass it to the overload that draws it.
 * Writing to a path wraps the device overload in a WholeFile, which is committed only after the
 * drawing is complete. A stop asked for by `progress` is a successful result holding
 * Finished::Stopped, so callers test for failure first and for the stop second.
 */
#include "print/print_pdf.h"

#include "print/paged_document.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace tallivo::print {
namespace {

TextError failure(const QString& where, const QString& why)
{
    return TextError{0, 0, toStdString(where), toStdString(why)};
}

} // namespace

Result<Finished> writePdf(QIODevice& out, const Report& report, Layout layout,
                          const PageSetup& setup, const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return writePdf(out, *document, setup, progress);
}

Result<Finished> writePdf(QIODevice& out, PagedDocument& document, const PageSetup& setup,
                          const PageProgress& progress)
{
    QPdfWriter writer(&out);
    writer.setPageLayout(pageLayoutFor(setup));
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("Tallivo"));
    QPainter painter;
    if (!painter.begin(&writer))
        return failure(QStringLiteral("PDF"), QStringLiteral("PDF を作れません"));
    bool stopped = false;
    // The page count drawDocument() returns doesn't say why it ended, so `stopped` keeps the
    // answer: false after page 2 of 5 gives Stopped. The `progress &&` test is needed because
    // calling an empty std::function throws.
    drawDocument(document, writer, painter, [&](int done, int pages) {
        stopped = progress && !progress(done, pages);
        return !stopped;
    });
    painter.end();
    return stopped ? Finished::Stopped : Finished::Done;
}

Result<Finished> writePdf(const QString& path, const Report& report, Layout layout,
                          const PageSetup& setup, const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return writePdf(path, *document, setup, progress);
}

Result<Finished> writePdf(const QString& path, PagedDocument& document, const PageSetup& setup,
                          const PageProgress& progress)
{
    auto fail = [&](const std::string& reason) {
        // Both values go into one arg() call, so a path that holds "%2" isn't taken for a
        // placeholder.
        return failure(path, QStringLiteral("%1: %2").arg(path, toQString(reason)));
    };
    WholeFile file(path);
    if (const Result<void> opened = file.open(); !opened)
        return fail(opened.error().reason);
    const Result<Finished> drawn = writePdf(file.device(), document, setup, progress);
    if (!drawn)
        return fail(drawn.error().reason);
    if (*drawn == Finished::Stopped)
        return Finished::Stopped; // the temporary file goes with `file`
    if (const Result<void> committed = file.commit(); !committed)
        return fail(committed.error().reason);
    return Finished::Done;
}

Result<Finished> printReport(QPrinter& printer, const Report& report, Layout layout,
                             const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return printDocument(printer, *document, progress);
}

Result<Finished> printDocument(QPrinter& printer, PagedDocument& document,
                               const PageProgress& progress)
{
    printer.setDocName(document.title());
    QPainter painter;
    if (!painter.begin(&printer))
        return failure(printer.printerName(),
                       QStringLiteral("印刷を始められません（%1）").arg(printer.printerName()));
    bool stopped = false;
    drawDocument(document, printer, painter, [&](int done, int pages) {
        stopped = progress && !progress(done, pages);
        return !stopped;
    });
    // The abort comes before the painter ends, because ending it would complete the job and send
    // it.
    if (stopped) {
        printer.abort();
        return Finished::Stopped;
    }
    // A job can still fail after its last page is drawn, and end() is where that shows.
    if (!painter.end())
        return failure(printer.printerName(),
                       QStringLiteral("印刷できませんでした（%1）").arg(printer.printerName()));
    return Finished::Done;
}

} // namespace tallivo::print
