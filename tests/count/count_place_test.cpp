// The count window on a 1366×768 laptop less its taskbar, at 100 %, 125 % and
// 150 % (one run per scale): it opens inside the screen, its parts scroll
// where the screen is smaller than they are, never squeezed, and the
// keyboard brings every part into view.

#include "count/count_launcher.h"
#include "count/count_panels.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/screens.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>
#include <set>

using namespace tallivo;
using tallivo::test::describe;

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

    QTemporaryDir m_folder;
    std::unique_ptr<QSettings> m_settings;
    QuietDesk m_desk;
    std::unique_ptr<CountLauncher> m_launcher;
    CountWindow* m_window = nullptr;
    PartsArea* m_parts = nullptr;

    template <typename T = QWidget> T* find(const char* name) const
    {
        return m_window->findChild<T*>(QString::fromUtf8(name));
    }

    // Where `widget` is in the scrolled area's view.
    QRect inView(const QWidget* widget) const
    {
        return QRect(widget->mapTo(m_parts->viewport(), QPoint()), widget->size());
    }
    bool wholeInView(const QWidget* widget) const
    {
        return m_parts->viewport()->rect().contains(inView(widget));
    }

    // Brings the view back to the top left, as the window opened.
    void focusFirstEntry()
    {
        find("loose_10000")->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_parts->verticalScrollBar()->value(), 0);
    }

private slots:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_settings = std::make_unique<QSettings>(m_folder.filePath(QStringLiteral("settings.ini")),
                                                 QSettings::IniFormat);
        m_launcher = std::make_unique<CountLauncher>(
            m_desk,
            CountStorage{m_folder.filePath(QStringLiteral("history.csv")), m_settings.get()});
        m_window = m_launcher->open();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_parts = find<PartsArea>("countParts");
        QVERIFY(m_parts);
    }
    void cleanup()
    {
        if (m_window)
            m_window->close();
        QTest::qWait(0); // the window deletes itself on close
        m_launcher.reset();
        m_settings.reset();
    }

    // Inside the screen whole, the count table at its full size, scrolled
    // one way only; where the parts fit side by side, as it always was.
    void opensInsideTheLaptopScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        const QString what = QStringLiteral("%1 on %2, the parts side by side need %3×%4")
                                 .arg(describe(frame), describe(available))
                                 .arg(m_parts->sideBySide().width())
                                 .arg(m_parts->sideBySide().height());
        qInfo("%s", qPrintable(what));
        QVERIFY2(available.contains(frame), qPrintable(what));

        const auto* table = find("countTable");
        QVERIFY(table->width() >= table->minimumSizeHint().width());
        QVERIFY(table->height() >= table->minimumSizeHint().height());
        for (const QLabel* label : table->findChildren<QLabel*>()) {
            QVERIFY2(label->width() >= label->minimumWidth(), qPrintable(label->objectName()));
        }

        QVERIFY2(!m_parts->horizontalScrollBar()->isVisible(), qPrintable(what));
        const QSize room = m_parts->size();
        if (room.width() >= m_parts->sideBySide().width() &&
            room.height() >= m_parts->sideBySide().height()) {
            QVERIFY(m_parts->isSideBySide());
            QVERIFY(!m_parts->verticalScrollBar()->isVisible());
            QVERIFY(find("expectedBox")->x() > table->geometry().right());
        } else {
            QVERIFY2(m_parts->verticalScrollBar()->isVisible(), qPrintable(what));
        }
    }

    // Tab goes through every part in turn, each scrolled into view as the
    // focus reaches it; in 予定額's entries, 予定額 and 過不足 show with them.
    void tabBringsEveryPartIntoView()
    {
        focusFirstEntry();
        QWidget* first = QApplication::focusWidget();
        std::set<QString> reached;
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (focused == first)
                break;
            if (!m_parts->isAncestorOf(focused))
                continue;
            reached.insert(focused->objectName());
            const QString what = focused->objectName() + QLatin1Char(' ') +
                                 describe(inView(focused)) + QStringLiteral(" in ") +
                                 describe(m_parts->viewport()->rect());
            if (focused->width() <= m_parts->viewport()->width() &&
                focused->height() <= m_parts->viewport()->height())
                QVERIFY2(wholeInView(focused), qPrintable(what));
            else
                QVERIFY2(m_parts->viewport()->rect().intersects(inView(focused)), qPrintable(what));
            if (focused->objectName() == QStringLiteral("payouts")) {
                QVERIFY(wholeInView(find("expected")));
                QVERIFY(wholeInView(find("balance")));
            }
        }
        QCOMPARE(QApplication::focusWidget(), first);
        for (const char* name :
             {"loose_1", "target_1", "openingFund", "payouts", "floatByCounts", "chooseFeeProfile",
              "register", "note", "saveRecord", "history", "exportHistory"})
            QVERIFY2(reached.count(QString::fromUtf8(name)), name);
    }

    // The focus arriving by a shortcut or by Enter is brought into view too.
    void otherWaysInAreBroughtIntoView_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("focused");
        QTest::newRow("Alt+R to the register")
            << QKeyCombination(Qt::AltModifier, Qt::Key_R) << "loose_10000"
            << "register";
        QTest::newRow("Alt+D to 予定額 typed directly")
            << QKeyCombination(Qt::AltModifier, Qt::Key_D) << "loose_10000"
            << "expectedEntry";
        QTest::newRow("Enter from the last 準備金 to 釣銭準備金")
            << QKeyCombination(Qt::Key_Return) << "target_1"
            << "openingFund";
    }
    void otherWaysInAreBroughtIntoView()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(QString, from);
        QFETCH(QString, focused);
        focusFirstEntry();
        QWidget* start = m_window->findChild<QWidget*>(from);
        start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(start, key.key(), key.keyboardModifiers());
        // A button's shortcut clicks it a moment after it takes the focus.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), focused);
        QVERIFY(wholeInView(QApplication::focusWidget()));
    }

    // Made narrower than its parts side by side, the window puts them one
    // above the other rather than scroll sideways, and back when widened.
    void theUsersResizingRearrangesTheParts()
    {
        const QSize opened = m_window->size();
        const bool sideBySide = m_parts->isSideBySide();
        const int extra = opened.width() - m_parts->width();
        // Room for the count table and a scroll bar, not for its neighbours.
        m_window->resize(find("countTable")->width() + extra + 60, opened.height());
        QTRY_VERIFY(!m_parts->isSideBySide());
        QVERIFY(!m_parts->horizontalScrollBar()->isVisible());
        QVERIFY(find("expectedBox")->y() > find("countTable")->geometry().bottom());
        // The focus stays in view through the change.
        find("note")->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(wholeInView(find("note")));
        m_window->resize(opened);
        QTRY_COMPARE(m_parts->isSideBySide(), sideBySide);
        QTRY_VERIFY(wholeInView(find("note")));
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
