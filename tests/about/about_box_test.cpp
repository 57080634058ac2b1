#include "about_box.h"
#include "main_window.h"
#include "platform.h"
#include "test_desktop.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tallivo;

namespace {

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

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    test::CountingDesktop m_desktop;
    RecordingOpener m_opener;
    MainWindow* m_window = nullptr;
    AboutBox* m_about = nullptr;
    const QUrl m_homePage{QStringLiteral("https://tallivo.example.org/")};

    QLineEdit* entry(int number) const { return test::findEntry(m_window, number); }
    template <typename T> T* inForm(const char* name) const
    {
        return m_about->form()->findChild<T*>(QString::fromUtf8(name));
    }

    // Moves the pointer through the window system, so the event reaches the
    // widget under the pointer as it would on a desktop.
    static void movePointer(QWidget* over, QPoint pos)
    {
        QWidget* window = over->window();
        QTest::mouseMove(window->windowHandle(), over->mapTo(window, pos));
    }

    // Opens the box the way the user does: a click on the menu item.
    Form2* openFromMenu()
    {
        QMenuBar* bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(m_window->infoAction()).center());
        Form2* form = m_about->form();
        if (!form || !QTest::qWaitForWindowActive(form))
            return nullptr;
        // The click's release is still being delivered to the main window.
        QTest::qWait(10);
        return QApplication::activeWindow() == form ? form : nullptr;
    }

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void init()
    {
        m_desktop = {};
        m_opener = {};
        m_window = new MainWindow(m_desktop);
        m_about = new AboutBox(*m_window, m_opener, m_homePage);
        QVERIFY(test::showActive(*m_window));
    }

    void cleanup()
    {
        delete m_window; // owns m_about
        m_window = nullptr;
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end(),
                                 [](QWidget* w) { return w->isVisible(); }));
    }

    void openingDisablesTheMainWindowAndFocusesOk()
    {
        Form2* form = openFromMenu();
        QVERIFY(form);
        QVERIFY(!m_window->isEnabled());
        QVERIFY(form->isEnabled());
        QCOMPARE(form->windowTitle(), QStringLiteral("バージョン情報"));
        QCOMPARE(form->size(), QSize(369, 121));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(QApplication::focusWidget(), inForm<QPushButton>("Command1"));
        QCOMPARE(inForm<QLabel>("Label3")->text(), QStringLiteral("Ver 2.24"));
        QCOMPARE(inForm<QLabel>("Label1")->text(), m_homePage.toString());
        QCOMPARE(inForm<QLabel>("Label1")->toolTip(),
                 QStringLiteral("作者のホームページへ移動します。"));
        QVERIFY(inForm<QLabel>("Label1")->font().underline());
        QCOMPARE(inForm<QLabel>("Label1")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form->linkColor(), kBlue);

        // The main window ignores keys and clicks, and its menu cannot open a second box.
        QTest::keyClicks(entry(1), QStringLiteral("123"));
        QCOMPARE(entry(1)->text(), QString());
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdEnd")),
                          Qt::LeftButton);
        QCOMPARE(m_desktop.ends, 0);
        QVERIFY(!m_window->close());
        QCOMPARE(m_about->form(), form);
    }

    void closingGivesTheFocusBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK clicked") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("close box") << "close";
    }

    void closingGivesTheFocusBack()
    {
        QFETCH(QString, how);
        entry(5)->setFocus();
        QTest::keyClicks(entry(5), QStringLiteral("12"));
        QSignalSpy unloaded(m_about, &AboutBox::unloaded);
        QPointer<Form2> form = openFromMenu();
        QVERIFY(form);
        if (how == QLatin1String("ok"))
            QTest::mouseClick(inForm<QPushButton>("Command1"), Qt::LeftButton);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QVERIFY(form->close());
        QTRY_VERIFY(form.isNull());
        QCOMPARE(unloaded.count(), 1);
        QVERIFY(m_window->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), entry(5));
        // The user goes on typing where they were, and Tab goes on from there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QCOMPARE(entry(5)->text(), QStringLiteral("123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry(6));
    }

    void escapeDoesNotClose()
    {
        Form2* form = openFromMenu();
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_Escape);
        QTest::qWait(20);
        QVERIFY(form->isVisible());
        QVERIFY(!m_window->isEnabled());
    }

    void tabMovesBetweenPanelAndOk()
    {
        Form2* form = openFromMenu();
        QVERIFY(form);
        auto* ok = inForm<QPushButton>("Command1");
        auto* panel = inForm<QWidget>("Picture1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
    }

    void linkColourFollowsThePointer()
    {
        Form2* form = openFromMenu();
        QVERIFY(form);
        auto* link = inForm<QLabel>("Label1");
        auto* frame = inForm<QWidget>("Frame1");
        movePointer(link, link->rect().center());
        QTRY_COMPARE(form->linkColor(), kRed);
        // Leaving the link without crossing the margin keeps it red.
        movePointer(form, QPoint(2, 2));
        QTest::qWait(20);
        QCOMPARE(form->linkColor(), kRed);
        // The frame's margin, left of the link, turns it blue.
        movePointer(frame, QPoint(3, frame->height() / 2));
        QTRY_COMPARE(form->linkColor(), kBlue);
        movePointer(link, link->rect().center());
        QTRY_COMPARE(form->linkColor(), kRed);

        // Every opening starts blue.
        form->close();
        QTRY_VERIFY(!m_about->form());
        Form2* again = openFromMenu();
        QVERIFY(again);
        QCOMPARE(again->linkColor(), kBlue);
    }

    void eachClickOpensTheHomePageOnce()
    {
        QVERIFY(openFromMenu());
        auto* link = inForm<QLabel>("Label1");
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(m_opener.opened, QList<QUrl>({m_homePage, m_homePage}));
    }

    void failingOpenerLeavesBothWindowsUsable()
    {
        m_opener.succeed = false;
        QPointer<Form2> form = openFromMenu();
        QVERIFY(form);
        QSignalSpy failed(form.data(), &Form2::homePageFailed);
        QTest::mouseClick(inForm<QLabel>("Label1"), Qt::LeftButton);
        QCOMPARE(failed.count(), 1);
        auto* message = form->findChild<QMessageBox*>(QStringLiteral("openFailedMessage"));
        QVERIFY(message);
        QTRY_VERIFY(message->isVisible());
        QVERIFY(message->text().contains(QStringLiteral("開けませんでした")));
        message->close();
        QTest::mouseClick(inForm<QPushButton>("Command1"), Qt::LeftButton);
        QTRY_VERIFY(form.isNull());
        QVERIFY(m_window->isEnabled());
        QTest::keyClicks(entry(1), QStringLiteral("9"));
        QCOMPARE(entry(1)->text(), QStringLiteral("9"));
    }

    void onlyWebAddressesReachTheDesktop()
    {
        QVERIFY(isWebAddress(QUrl(QStringLiteral("https://tallivo.example.org/"))));
        QVERIFY(isWebAddress(QUrl(QStringLiteral("http://tallivo.example.org/a?b=c"))));
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(!isWebAddress(QUrl(QStringLiteral("https://"))));
        SystemUrlOpener system;
        QVERIFY(!system.open(QUrl(QStringLiteral("file:///bin/sh"))));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
