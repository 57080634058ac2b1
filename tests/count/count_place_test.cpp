// The count window on a 1366×768 laptop less its taskbar, at 100 %, 125 % and
// 150 % (one run per scale): it opens inside the screen, not off its right edge.

#include "count/count_launcher.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/screens.h"

#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

using namespace tallivo;

namespace {

class QuietDesk final : public CountDesk {
public:
    QDateTime now() override { return QDateTime(QDate(2026, 12, 22), QTime(18, 0)); }
    QString exportPath(QWidget*, const QString&, batch::Encoding&) override { return {}; }
    QString pdfPath(QWidget*, const QString&) override { return {}; }
    QString feeProfilePath(QWidget*, const QString&) override { return {}; }
    void showError(QWidget*, const QString&) override {}
    void beep() override {}
};

} // namespace

class CountPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void opensInsideTheLaptopScreen()
    {
        QTemporaryDir folder;
        QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        QuietDesk desk;
        CountLauncher launcher(desk, {folder.filePath(QStringLiteral("history.csv")), &settings});
        CountWindow* window = launcher.open();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        const QSize least = window->minimumSize().grownBy(window->windowHandle()->frameMargins());
        const QString what = QStringLiteral("%1,%2 %3×%4 (minimum %5×%6) on %7×%8")
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())
                                 .arg(least.width())
                                 .arg(least.height())
                                 .arg(available.width())
                                 .arg(available.height());
        if (least.width() <= available.width())
            QVERIFY2(frame.left() >= 0 && frame.right() <= available.right(), qPrintable(what));
        else
            QVERIFY2(frame.left() == 0, qPrintable(what));
        if (least.height() <= available.height())
            QVERIFY2(frame.top() >= 0 && frame.bottom() <= available.bottom(), qPrintable(what));
        else
            QVERIFY2(frame.top() == 0, qPrintable(what));
        qInfo("%s", qPrintable(what));
        window->close();
    }
};

int main(int argc, char* argv[])
{
    if (!tallivo::test::useOffscreenScreens({{1366, 728}}))
        return 1;
    tallivo::test::prepareGuiTestEnvironment();
    QApplication app(argc, argv);
    tallivo::installFontSubstitutions();
    CountPlaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "count_place_test.moc"
