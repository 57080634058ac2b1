#include "about_box.h"
#include "count_launcher.h"
#include "main_window.h"
#include "main_window_printing.h"
#include "platform.h"
#include "toolkit.h"
#include "version.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char* argv[])
{
    // fontconfig reads its configuration and caches while the application
    // connects to the display; the first font lookup then finds them ready.
    std::thread fontconfigWarmUp([] { FcInit(); });

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallivo"));
    QApplication::setApplicationVersion(QStringLiteral(TALLIVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tallivo.Tallivo"));
    fontconfigWarmUp.join();
    tallivo::installFontSubstitutions();
    // Menus and messages in the Japanese face too, so no Latin face is loaded.
    QApplication::setFont(tallivo::japaneseFont(tallivo::FontFace::PGothic, 9));

    // The program speaks Japanese, and so do Qt's own menus in it.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    tallivo::SystemDesktop desktop;
    tallivo::print::SystemPrintDesk printDesk;
    tallivo::MainWindow window(desktop);
    tallivo::SystemUrlOpener opener;
    tallivo::AboutBox about(window, opener);
    new tallivo::print::MainWindowPrinting(window, printDesk); // owned by the window
    tallivo::SystemCountDesk countDesk;
    tallivo::CountLauncher count(countDesk, tallivo::defaultCountStorage());
    count.attach(window.countAction());
    // `tallivo --count` opens the count window alone.
    if (QApplication::arguments().contains(QStringLiteral("--count"))) {
        count.open();
        return app.exec();
    }

    // Centred on the screen that shows it.
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return app.exec();
}
