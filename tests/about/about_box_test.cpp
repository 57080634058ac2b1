/*
 * Drives the about box with simulated mouse and keyboard events and checks what the user would
 * notice: the disabled main window, the focus, the link's colour and the address handed to the
 * opener. Each test starts from init(), which builds a fresh main window and an AboutBox on it,
 * and most open the box through openFromMenu(). RecordingOpener takes the place of the desktop, so
 * clicks on the link are recorded and can be made to fail. Closing and focus changes may finish in
 * the event loop, hence the QTRY checks.
 */
#include "about/about_box.h"
#include "about/platform.h"
#include "core/version.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;

namespace {

// Records the address even when it is told to report failure, so no browser is needed in either
// case.
class RecordingOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return succeed;
    }
    QList<QUrl> opened;
    bool succeed = true;
};

// The link's colour at rest, and after the pointer has been on it.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

} // namespace

class AboutBoxTest : public test::WindowTest {
    Q_OBJECT

private:
    RecordingOpener m_opener;
    AboutBox* m_about = nullptr; // owned by the main window
    const QUrl m_homePage{QStringLiteral("https://tallivo.example.org/")};

    template <typename T> T* inForm(const char* name) const
    {
        // Usable only while the box is open, since form() is dereferenced; gives null if no child
        // has this name and type.
        return m_about->form()->findChild<T*>(QString::fromUtf8(name));
    }

    // Moves the pointer through the window system, so the event reaches the
    // widget under the pointer as it would on a desktop.
    static void movePointer(QWidget* over, QPoint pos)
    {
        // The event goes to the native window, so the position has to be in the window's
        // coordinates, not the widget's.
        QWidget* window = over->window();
        QTest::mouseMove(window->windowHandle(), over->mapTo(window, pos));
    }

    // Opens the box the way the user does: a click on the menu item.
    AboutDialog* openFromMenu()
    {
        // The item sits on the menu bar itself, so the click aims at the centre of its rectangle.
        // Gives null unless the box opens and is still the active window afterwards, so callers
        // check the result first.
        QMenuBar* bar = window()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(window()->infoAction()).center());
        AboutDialog* form = m_about->form();
        if (!form || !QTest::qWaitForWindowActive(form))
            return nullptr;
        // The click's release is still being delivered to the main window.
        QTest::qWait(10);
        return QApplication::activeWindow() == form ? form : nullptr;
    }

private slots:
    void init()
    {
        // One test object serves all the tests, so the addresses recorded and a succeed set to
        // false would otherwise carry over to the next one.
        m_opener = {};
        openWindow();
        m_about = new AboutBox(*window(), m_opener, m_homePage);
    }

    void cleanup()
    {
        closeWindow();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end(),
                                 [](QWidget* w) { return w->isVisible(); }));
    }

    void openingDisablesTheMainWindowAndFocusesThePanel()
    {
        AboutDialog* form = openFromMenu();
        QVERIFY(form);
        QVERIFY(!window()->isEnabled());
        QVERIFY(form->isEnabled());
        QCOMPARE(form->windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(form->size(), QSize(369, 121));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowMinMaxButtonsHint));
        // The focus starts on the panel, not on the OK button; the Enter case and the Tab test
        // build on this.
        QCOMPARE(QApplication::focusWidget(), inForm<QWidget>("Picture1"));
        QCOMPARE(inForm<QLabel>("Label3")->text(), QStringLiteral("Ver " TALLIVO_VERSION));
        QCOMPARE(inForm<QLabel>("Label1")->text(), m_homePage.toString());
        QCOMPARE(inForm<QLabel>("Label1")->toolTip(),
                 QStringLiteral("作者のホームページへ移動します。"));
        QVERIFY(inForm<QLabel>("Label1")->font().underline());
        QCOMPARE(inForm<QLabel>("Label1")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form->linkColor(), kBlue);

        // The main window ignores keys and clicks, and its menu cannot open a second box.
        QTest::keyClicks(entry(1), QStringLiteral("123"));
        QCOMPARE(entry(1)->text(), QString());
        QTest::mouseClick(window()->findChild<QPushButton*>(QStringLiteral("cmdEnd")),
                          Qt::LeftButton);
        QCOMPARE(desktop().ends, 0);
        // The main window also refuses to close while the box is open, and the attempt must leave
        // the same box standing.
        QVERIFY(!window()->close());
        QCOMPARE(m_about->form(), form);
    }

    void closingGivesTheFocusBack_data()
    {
        // Any value other than "ok" and "enter" takes the last branch of the test, which closes
        // the form directly.
        QTest::addColumn<QString>("how");
        QTest::newRow("OK clicked") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("close box") << "close";
    }

    void closingGivesTheFocusBack()
    {
        QFETCH(QString, how);
        // Text is typed before the box opens so that the "3" typed afterwards can show that the
        // caret stayed put: "12" must become "123", not "3" or "312".
        entry(5)->setFocus();
        QTest::keyClicks(entry(5), QStringLiteral("12"));
        QSignalSpy unloaded(m_about, &AboutBox::unloaded);
        // The form is deleted after closing. The guarded pointer turns null then, which is what
        // the test waits for; a plain pointer would dangle.
        QPointer<AboutDialog> form = openFromMenu();
        QVERIFY(form);
        // Enter is sent to the widget with the focus, which after opening is the panel, so it has
        // to close the box without OK being focused.
        if (how == QLatin1String("ok"))
            QTest::mouseClick(inForm<QPushButton>("Command1"), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QVERIFY(form->close());
        QTRY_VERIFY(form.isNull());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(window()->isEnabled());
        // The focus may come back only once the main window is active again, so this check
        // retries.
        QTRY_COMPARE(QApplication::focusWidget(), entry(5));
        // The user goes on typing where they were, and Tab goes on from there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QCOMPARE(entry(5)->text(), QStringLiteral("123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry(6));
    }

    void escapeDoesNotClose()
    {
        AboutDialog* form = openFromMenu();
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_Escape);
        // Nothing is expected to happen, so there is no condition to wait for; the pause lets a
        // delayed close show itself.
        QTest::qWait(20);
        QVERIFY(form->isVisible());
        QVERIFY(!window()->isEnabled());
    }

    // The panel and OK form a ring of two: Tab from OK wraps round to the panel, and Backtab from
    // the panel wraps back to OK.
    void tabMovesBetweenPanelAndOk()
    {
        AboutDialog* form = openFromMenu();
        QVERIFY(form);
        auto* ok = inForm<QPushButton>("Command1");
        auto* panel = inForm<QWidget>("Picture1");
        QCOMPARE(QApplication::focusWidget(), panel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), ok);
    }

    void linkColourFollowsThePointer()
    {
        AboutDialog* form = openFromMenu();
        QVERIFY(form);
        auto* link = inForm<QLabel>("Label1");
        auto* frame = inForm<QWidget>("Frame1");
        movePointer(link, link->rect().center());
        QTRY_COMPARE(form->linkColor(), kRed);
        // Leaving the link without crossing the margin keeps it red.
        movePointer(form, QPoint(2, 2));
        // The colour should stay as it is, so a retrying check would pass at once; the pause gives
        // the move time to arrive first.
        QTest::qWait(20);
        QCOMPARE(form->linkColor(), kRed);
        // The frame's margin, left of the link, turns it blue.
        movePointer(frame, QPoint(3, frame->height() / 2));
        QTRY_COMPARE(form->linkColor(), kBlue);
        movePointer(link, link->rect().center());
        QTRY_COMPARE(form->linkColor(), kRed);

        // Every opening starts blue.
        form->close();
        // The old form has to be gone first, or openFromMenu() could hand it back. It was closed
        // while red, so blue below shows that the colour starts afresh.
        QTRY_VERIFY(!m_about->form());
        AboutDialog* again = openFromMenu();
        QVERIFY(again);
        QCOMPARE(again->linkColor(), kBlue);
    }

    void eachClickOpensTheHomePageOnce()
    {
        QVERIFY(openFromMenu());
        auto* link = inForm<QLabel>("Label1");
        QTest::mouseClick(link, Qt::LeftButton);
        // The second click follows with no wait, and comparing the whole list catches both a lost
        // click and a doubled one.
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_opener.opened, QList<QUrl>({m_homePage, m_homePage}));
    }

    void failingOpenerLeavesBothWindowsUsable()
    {
        m_opener.succeed = false;
        QPointer<AboutDialog> form = openFromMenu();
        QVERIFY(form);
        QSignalSpy failed(form.data(), &AboutDialog::homePageFailed);
        QTest::mouseClick(inForm<QLabel>("Label1"), Qt::LeftButton);
        QCOMPARE(failed.count(), 1);
        // Looked up right after the click, so the message must already exist as a child of the
        // form; only its appearance on screen may take longer.
        auto* message = form->findChild<QMessageBox*>(QStringLiteral("openFailedMessage"));
        QVERIFY(message);
        QTRY_VERIFY(message->isVisible());
        QVERIFY(message->text().contains(QStringLiteral("開けませんでした")));
        message->close();
        QTest::mouseClick(inForm<QPushButton>("Command1"), Qt::LeftButton);
        QTRY_VERIFY(form.isNull());
        QVERIFY(window()->isEnabled());
        QTest::keyClicks(entry(1), QStringLiteral("9"));
        QCOMPARE(entry(1)->text(), QStringLiteral("9"));
    }

    void onlyWebAddressesReachTheDesktop()
    {
        QVERIFY(isWebAddress(QUrl(QStringLiteral("https://tallivo.example.org/"))));
        QVERIFY(isWebAddress(QUrl(QStringLiteral("http://tallivo.example.org/a?b=c"))));
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("javascript:alert(1)"))));
        // A web scheme alone is not enough: this address has no host.
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("https://"))));
        // The real opener is given only an address it has to refuse, so the test needs no browser.
        SystemUrlOpener system;
        QVERIFY(!system.open(QUrl(QStringLiteral("file:///bin/sh"))));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
TALLIVO_GUI_TEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
