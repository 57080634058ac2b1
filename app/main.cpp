#include "about/about_box.h"
#include "about/platform.h"
#include "core/version.h"
#include "count/count_launcher.h"
#include "print/main_window_printing.h"
#include "sheet/sheet_prompts.h"
#include "sheet/sheet_windows.h"
#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#ifndef _WIN32
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

namespace {

// The main window's 終了 ends the program at once, as it always has; open
// payroll sheets are asked first, so no unsaved list is lost without a word.
class ProgramDesktop final : public tallivo::Desktop {
public:
    explicit ProgramDesktop(tallivo::SheetWindows& sheets) : m_sheets(sheets) {}
    void beep() override { m_system.beep(); }
    void endProgram() override
    {
        if (m_sheets.closeAll())
            m_system.endProgram();
    }

private:
    tallivo::SheetWindows& m_sheets;
    tallivo::SystemDesktop m_system;
};

} // namespace

int main(int argc, char* argv[])
{
#ifndef _WIN32
    // fontconfig reads its configuration and caches while the application
    // connects to the display; the first font lookup then finds them ready.
    std::thread fontconfigWarmUp([] { FcInit(); });
#endif

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallivo"));
    QApplication::setApplicationVersion(QStringLiteral(TALLIVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tallivo.Tallivo"));
#ifndef _WIN32
    fontconfigWarmUp.join();
#endif
    tallivo::installFontSubstitutions();
    tallivo::installProgramStyle();
    // Menus and messages in the Japanese face too, so no Latin face is loaded.
    QApplication::setFont(tallivo::japaneseFont(tallivo::FontFace::PGothic, 9));

    // The program speaks Japanese, and so do Qt's own menus in it.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("金額の一覧から必要な紙幣と硬貨の枚数を計算します"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption sheetOption(QStringLiteral("sheet"),
                                         QStringLiteral("一括計算の表を開きます"));
    parser.addOption(sheetOption);
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("現金を数えるウィンドウだけを開きます"));
    parser.addOption(countOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("一括計算の表で開く給与一覧 (CSV/TSV)"),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);
    const QStringList files = parser.positionalArguments();

    tallivo::SystemPrompts prompts;
    tallivo::SheetWindows sheets(prompts);
    ProgramDesktop desktop(sheets);
    tallivo::SystemCountDesk countDesk;
    tallivo::CountLauncher count(countDesk, tallivo::defaultCountStorage());
    // `tallivo --count` opens the count window alone.
    if (parser.isSet(countOption)) {
        count.open();
        return app.exec();
    }
    // A file, or --sheet, opens the payroll sheet by itself: the main window,
    // which would never be shown, is not built.
    if (!files.isEmpty() || parser.isSet(sheetOption)) {
        for (const QString& file : files)
            sheets.openSheet(file);
        sheets.offerRecovery();
        if (sheets.windows().empty())
            sheets.newSheet();
        return app.exec();
    }

    tallivo::print::SystemPrintDesk printDesk;
    tallivo::MainWindow window(desktop);
    tallivo::SystemUrlOpener opener;
    tallivo::AboutBox about(window, opener);
    new tallivo::print::MainWindowPrinting(window, printDesk); // owned by the window
    sheets.attach(window);
    count.attach(window.countAction());

    // Centred on the screen that shows it.
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    sheets.offerRecovery(&window);
    return app.exec();
}
