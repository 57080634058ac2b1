// Windows open inside the screen they open on, at 100 %, 125 % and 150 %
// (the test runs once per scale), and come back where they were left while
// that place is still on a screen.

#include "tests/support/gui_test_main.h"
#include "tests/support/screens.h"
#include "tests/support/window_fixture.h"
#include "ui/window_place.h"

#include <QCursor>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>

#include <memory>

using namespace tallivo;
using tallivo::test::describe;

namespace {

// The desktops: a 1280×800 screen, a 1366×768 laptop less its taskbar, and a
// full HD screen less its taskbar, side by side.
const std::initializer_list<QSize> kScreens{{1280, 800}, {1366, 728}, {1920, 1040}};
// Set when the caller chose the platform, and so the screens (Wine's desktop).
bool g_callersPlatform = false;

// A window that asks for the count window's size and can be made smaller.
std::unique_ptr<QMainWindow> countSizedWindow(const QString& key)
{
    auto window = std::make_unique<QMainWindow>();
    auto* client = new QWidget;
    client->setMinimumSize(600, 400);
    window->setCentralWidget(client);
    window->resize(1126, 632);
    keepOnScreen(window.get(), key);
    return window;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

class WindowPlaceTest : public QObject {
    Q_OBJECT

    // Shows a window on a screen, as one opened with the pointer there.
    static bool showOn(QWidget& window, const QScreen* screen)
    {
        QCursor::setPos(screen->availableGeometry().center());
        return test::showActive(window);
    }

    // Inside the screen whole, or, too large for it, from its top left corner.
    static void checkInside(const QWidget& window, const QScreen* screen)
    {
        const QRect available = screen->availableGeometry();
        const QRect frame = window.frameGeometry();
        const QString what = QStringLiteral("%1 (minimum %2×%3) on %4")
                                 .arg(describe(frame))
                                 .arg(window.minimumWidth())
                                 .arg(window.minimumHeight())
                                 .arg(describe(available));
        const QSize least = window.minimumSize().grownBy(window.windowHandle()->frameMargins());
        if (least.width() <= available.width())
            QVERIFY2(frame.left() >= available.left() && frame.right() <= available.right(),
                     qPrintable(what));
        else
            QVERIFY2(frame.left() == available.left(), qPrintable(what));
        if (least.height() <= available.height())
            QVERIFY2(frame.top() >= available.top() && frame.bottom() <= available.bottom(),
                     qPrintable(what));
        else
            QVERIFY2(frame.top() == available.top(), qPrintable(what));
    }

    // The places only: clearing the program's whole key would pull it from
    // under the program's own open settings (the Windows registry).
    static void forgetPlaces()
    {
        QSettings(QStringLiteral("Tallivo"), QStringLiteral("Tallivo"))
            .remove(QStringLiteral("windows"));
    }

private slots:
    void init() { forgetPlaces(); }

    void placement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<std::optional<QRect>>("stored");
        QTest::addColumn<std::optional<QPoint>>("position");
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QRect>("placed");
        // Two screens, 1000×700 and 800×600 beside it; frames of 10 px, 30 at the top.
        const QSize small(400, 300);
        QTest::newRow("first time: centred on the home screen")
            << small << small << std::optional<QRect>() << std::optional<QPoint>() << QRect()
            << QRect(300, 210, 400, 300);
        QTest::newRow("stored and still on a screen: as it was")
            << small << small << std::optional(QRect(1100, 100, 400, 300))
            << std::optional<QPoint>() << QRect() << QRect(1100, 100, 400, 300);
        QTest::newRow("stored on a screen that is gone: its size, centred at home")
            << small << small << std::optional(QRect(3000, 100, 500, 350))
            << std::optional<QPoint>() << QRect() << QRect(250, 185, 500, 350);
        QTest::newRow("stored partly off its screen: moved onto it")
            << small << small << std::optional(QRect(1600, 500, 400, 300))
            << std::optional<QPoint>() << QRect() << QRect(1390, 290, 400, 300);
        QTest::newRow("larger than the screen: as large as it")
            << QSize(1126, 632) << QSize(600, 400) << std::optional<QRect>()
            << std::optional<QPoint>() << QRect() << QRect(10, 44, 980, 632);
        QTest::newRow("minimum larger than the screen: its corner in view")
            << QSize(1200, 800) << QSize(1200, 800) << std::optional<QRect>()
            << std::optional<QPoint>() << QRect() << QRect(10, 30, 1200, 800);
        QTest::newRow("from a window on the second screen: centred on it")
            << small << small << std::optional<QRect>() << std::optional<QPoint>()
            << QRect(1100, 50, 600, 500) << QRect(1200, 160, 400, 300);
        QTest::newRow("a chosen place across two screens: onto the one it is most on")
            << small << small << std::optional<QRect>() << std::optional(QPoint(900, 500))
            << QRect() << QRect(1010, 290, 400, 300);
    }

    void placement()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(std::optional<QRect>, stored);
        QFETCH(std::optional<QPoint>, position);
        QFETCH(QRect, anchor);
        QFETCH(QRect, placed);
        const std::vector<QRect> screens{QRect(0, 0, 1000, 700), QRect(1000, 0, 800, 600)};
        WindowRequest request{size, minimum, QMargins(10, 30, 10, 10), stored, position, anchor};
        QCOMPARE(placeWindow(request, screens, screens[0]), placed);
    }

    void windowsOpenInsideEveryScreen()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The test's own screens, unless the caller chose the platform (and
        // so the screens: Wine's desktop, say).
        if (!g_callersPlatform)
            QCOMPARE(screens.size(), int(kScreens.size()));
        for (const QScreen* screen : screens) {
            // Each screen as if for the first time.
            forgetPlaces();
            test::WindowFixture main;
            QVERIFY(showOn(main.window, screen));
            checkInside(main.window, screen);
            QCOMPARE(main.window.screen(), screen);

            const std::unique_ptr<QMainWindow> count = countSizedWindow(QStringLiteral("count"));
            QVERIFY(showOn(*count, screen));
            checkInside(*count, screen);

            // A dialog opened from the main window, on the main window's screen.
            QDialog dialog(&main.window);
            dialog.resize(700, 900);
            keepOnScreen(&dialog, QStringLiteral("dialog"));
            QVERIFY(test::showActive(dialog));
            checkInside(dialog, screen);
        }
    }

    void aWindowComesBackWhereItWasLeft()
    {
        const QScreen* laptop =
            QGuiApplication::screens().value(1, QGuiApplication::primaryScreen());
        const QRect available = laptop->availableGeometry();
        QRect left;
        {
            const std::unique_ptr<QMainWindow> window = countSizedWindow(QStringLiteral("count"));
            QVERIFY(showOn(*window, laptop));
            window->setGeometry(QRect(available.topLeft() + QPoint(40, 50), QSize(640, 420)));
            QTRY_COMPARE(window->geometry().size(), QSize(640, 420));
            left = window->geometry();
            window->close();
        }
        // Opened again with the pointer on another screen: where it was left.
        const std::unique_ptr<QMainWindow> again = countSizedWindow(QStringLiteral("count"));
        QVERIFY(showOn(*again, QGuiApplication::screens().constFirst()));
        QCOMPARE(again->geometry(), left);
    }

    void aPlaceNoLongerOnAScreenIsNotRestored()
    {
        const QScreen* home = QGuiApplication::screens().constLast();
        {
            // Left on a screen that has since been unplugged.
            const std::unique_ptr<QMainWindow> window = countSizedWindow(QStringLiteral("count"));
            QVERIFY(showOn(*window, home));
            window->setGeometry(QRect(20000, 300, 700, 500));
            QTRY_COMPARE(window->geometry().topLeft(), QPoint(20000, 300));
            window->close();
        }
        const std::unique_ptr<QMainWindow> window = countSizedWindow(QStringLiteral("count"));
        QVERIFY(showOn(*window, home));
        checkInside(*window, home);
        QCOMPARE(window->size(), QSize(700, 500));
    }
};

int main(int argc, char* argv[])
{
    g_callersPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!tallivo::test::useOffscreenScreens(kScreens))
        return 1;
    tallivo::test::prepareGuiTestEnvironment();
    QApplication app(argc, argv);
    tallivo::installFontSubstitutions();
    WindowPlaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "window_place_test.moc"
