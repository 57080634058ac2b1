#include "print/print_pdf.h"

#include "print/paged_document.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace tallivo::print {

bool writePdf(QIODevice& out, const Report& report, Layout layout, const PageSetup& setup,
              QString* error, const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return writePdf(out, *document, setup, error, progress);
}

bool writePdf(QIODevice& out, PagedDocument& document, const PageSetup& setup, QString* error,
              const PageProgress& progress)
{
    QPdfWriter writer(&out);
    writer.setPageLayout(pageLayoutFor(setup));
    writer.setTitle(document.title());
    writer.setCreator(QStringLiteral("Tallivo"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("PDF を作れません");
        return false;
    }
    bool stopped = false;
    drawDocument(document, writer, painter, [&](int done, int pages) {
        stopped = progress && !progress(done, pages);
        return !stopped;
    });
    painter.end();
    if (stopped && error)
        error->clear();
    return !stopped;
}

bool writePdf(const QString& path, const Report& report, Layout layout, const PageSetup& setup,
              QString* error, const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return writePdf(path, *document, setup, error, progress);
}

bool writePdf(const QString& path, PagedDocument& document, const PageSetup& setup, QString* error,
              const PageProgress& progress)
{
    WholeFile file(path);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        file.cancel();
        return false;
    };
    if (!file.open())
        return fail(file.errorString());
    QString reason;
    if (!writePdf(file.device(), document, setup, &reason, progress)) {
        if (reason.isEmpty()) { // stopped
            file.cancel();
            if (error)
                error->clear();
            return false;
        }
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool printReport(QPrinter& printer, const Report& report, Layout layout, QString* error,
                 const PageProgress& progress)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(report, layout);
    return printDocument(printer, *document, error, progress);
}

bool printDocument(QPrinter& printer, PagedDocument& document, QString* error,
                   const PageProgress& progress)
{
    printer.setDocName(document.title());
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("印刷を始められません（%1）").arg(printer.printerName());
        return false;
    }
    bool stopped = false;
    drawDocument(document, printer, painter, [&](int done, int pages) {
        stopped = progress && !progress(done, pages);
        return !stopped;
    });
    if (stopped) {
        printer.abort();
        if (error)
            error->clear();
        return false;
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("印刷できませんでした（%1）").arg(printer.printerName());
        return false;
    }
    return true;
}

} // namespace tallivo::print
