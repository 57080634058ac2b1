#include "about/about_box.h"
#include "about/platform.h"
#include "app/command_output.h"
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

    // The program speaks Japanese, and so do Qt's own menus in it; for the
    // command line's messages only when the user does.
    QTranslator qtTranslations;
    const bool haveQtJapanese = qtTranslations.load(
        QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath));

    // The command line's help in the user's language, every line of it ours.
    const QStringList languages = QLocale::system().uiLanguages();
    const bool japanese = !languages.isEmpty() && languages.front().startsWith(QLatin1String("ja"));
    auto say = [japanese](const char* ja, const char* en) {
        return QString::fromUtf8(japanese ? ja : en);
    };
    if (haveQtJapanese && japanese)
        QApplication::installTranslator(&qtTranslations);
    QCommandLineParser parser;
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption sheetOption(QStringLiteral("sheet"));
    const QCommandLineOption countOption(QStringLiteral("count"));
    parser.addOptions({helpOption, versionOption, sheetOption, countOption});
    if (!parser.parse(QApplication::arguments())) {
        tallivo::showCommandText(
            QStringLiteral("tallivo: %1\n%2\n")
                .arg(parser.errorText(),
                     say("「tallivo --help」で使い方を表示します。", "Try 'tallivo --help'.")),
            true);
        return 2;
    }
    if (parser.isSet(helpOption)) {
        tallivo::showCommandText(
            say("使い方: tallivo [オプション] [ファイル...]\n"
                "金額の一覧から必要な紙幣と硬貨の枚数を計算します。\n"
                "ファイル (CSV/TSV の給与一覧や Excel ブック .xlsx) は一括計算の表で開きます。\n"
                "\n"
                "オプション:\n"
                "  -h, --help     この説明を表示して終了します\n"
                "  -v, --version  バージョンを表示して終了します\n"
                "      --sheet    一括計算の表を開きます\n"
                "      --count    現金を数えるウィンドウだけを開きます\n",
                "Usage: tallivo [OPTION]... [FILE]...\n"
                "Works out which yen notes and coins make up a list of amounts.\n"
                "Each FILE (a payroll list in CSV/TSV, or an Excel workbook .xlsx) opens in a\n"
                "payroll sheet.\n"
                "\n"
                "Options:\n"
                "  -h, --help     show this help and exit\n"
                "  -v, --version  show the version and exit\n"
                "      --sheet    open a payroll sheet\n"
                "      --count    open the count window alone\n"),
            false);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        tallivo::showCommandText(QStringLiteral("tallivo " TALLIVO_VERSION "\n"), false);
        return 0;
    }
    if (haveQtJapanese && !japanese)
        QApplication::installTranslator(&qtTranslations);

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

    window.show();
    sheets.offerRecovery(&window);
    return app.exec();
}
