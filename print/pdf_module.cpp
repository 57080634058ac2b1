// The module tallivo-cli loads for -f pdf: a toolkit on the offscreen
// platform, only for as long as the PDF takes.

#include "print/pdf_module.h"
#include "print/print_pdf.h"
#include "ui/toolkit.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// The toolkit's chatter (no runtime folder, a platform without a window
// manager) is not the command's business; its real errors are.
void toStandardError(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        // The command writes UTF-8 everywhere, whatever the ANSI code page.
        std::fprintf(stderr, "tallivo-cli: %s\n", message.toUtf8().constData());
}

} // namespace

#ifdef _WIN32
#define TALLIVO_PDF_EXPORT __declspec(dllexport)
#else
#define TALLIVO_PDF_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TALLIVO_PDF_EXPORT bool tallivo_write_pdf_v2(const tallivo::print::PdfJob& job,
                                                        std::string& error)
{
    using namespace tallivo;
    // A PDF needs no display, whatever the session has. Windows always has
    // one, and there the offscreen platform would see none of its fonts.
#ifdef _WIN32
    qputenv("QT_QPA_PLATFORM", "windows");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    const QtMessageHandler previous = qInstallMessageHandler(toStandardError);
    static int argc = 1;
    static char name[] = "tallivo-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    installFontSubstitutions();
    const Result<print::Finished> written =
        print::writePdf(QString::fromStdString(job.path), *job.report, job.layout, job.pageSetup);
    if (!written)
        error = written.error().reason;
    qInstallMessageHandler(previous);
    return written.ok();
}
