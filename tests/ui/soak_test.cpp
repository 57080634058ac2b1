// A seeded random soak of the real window: keys, pastes from a hostile
// corpus, clicks on the commands and the About box, with the window's
// invariants checked after every event.
//
// TALLIVO_SOAK_EVENTS sets the number of events (default 20000) and
// TALLIVO_SOAK_SEED the seed.

#include "about/about_box.h"
#include "about/platform.h"
#include "core/amount_text.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/window_fixture.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <random>

using namespace tallivo;

namespace {

// Reports success without opening anything, so the soak cannot start a browser.
class NullOpener final : public UrlOpener {
public:
    bool open(const QUrl&) override { return true; }
};

// The texts carry no expected outcome. The soak only asks that whatever an entry holds after a
// paste is a well-formed amount, so a new text can be added without saying whether it is accepted.
QStringList hostileCorpus()
{
    QStringList corpus{
        QStringLiteral("12345"),
        QStringLiteral("1,234,567"),
        QStringLiteral("１２３４５"),
        QStringLiteral("￥９８，７６５円"),
        QStringLiteral("¥1,000"),
        QStringLiteral("1234567890"),
        QStringLiteral("99999999"),
        QStringLiteral("100000000"),
        QStringLiteral("-500"),
        QStringLiteral("12.5"),
        QStringLiteral("1e6"),
        QStringLiteral("\u200F123\u200E"),
        QStringLiteral("\u202E54321"),
        QStringLiteral("ｱｲｳ"),
        QStringLiteral("五千"),
        QStringLiteral("0"),
        QStringLiteral("000"),
        QStringLiteral(" "),
        QStringLiteral("\t7\t"),
        QStringLiteral("😀"),
        QString(QChar(0)) + QStringLiteral("1"),
        QStringLiteral("100\n200\n300\n"),
        QStringLiteral("1\r\n\r\n3\r\n"),
        QStringLiteral("1\nabc\n3"),
        QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21"),
        QString(),
    };
    // Sizes far past what fits: one line of 1,048,576 digits, then 100,000 lines for a window of
    // far fewer entries.
    corpus << QString(1 << 20, QLatin1Char('7'));
    corpus << QStringLiteral("12\n").repeated(100000);
    return corpus;
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    // Each turn draws one event, sends it, updates the expected result texts if that event should
    // change them, and then checks the entries and the result labels. The expected texts are kept
    // apart from the window, so a result that changes without cause is caught too.
    void randomEventsKeepTheWindowSound()
    {
        const int events = qEnvironmentVariableIsSet("TALLIVO_SOAK_EVENTS")
                               ? qEnvironmentVariableIntValue("TALLIVO_SOAK_EVENTS")
                               : 20000;
        const unsigned seed = qEnvironmentVariableIsSet("TALLIVO_SOAK_SEED")
                                  ? unsigned(qEnvironmentVariableIntValue("TALLIVO_SOAK_SEED"))
                                  : 20261222u;
        // This one generator feeds every choice. A draw added, removed or moved shifts all that
        // follow, so an old seed then gives a different run; the distribution's output also
        // depends on the standard library.
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, so n must be at least 1.
        auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

        // Locals are destroyed in reverse order, so the About box goes before the window and
        // opener it was given, and the window before the desktop.
        test::CountingDesktop desktop;
        NullOpener opener;
        MainWindow window(desktop);
        AboutBox about(window, opener);
        QVERIFY(test::showActive(window));

        std::array<QLineEdit*, kEntryCount> entries{};
        for (int n = 1; n <= kEntryCount; ++n)
            entries[n - 1] = test::findEntry(&window, n);
        std::vector<QLabel*> results;
        // The labels are collected in the order of the name list and compared as a list, so that
        // order must match the one viewTexts uses.
        for (const char* name : layout::kResultLabelNames)
            results.push_back(window.findChild<QLabel*>(QString::fromUtf8(name)));
        auto* execute = window.findChild<QPushButton*>(QStringLiteral("cmdJikko"));
        auto* clear = window.findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* nisen = window.findChild<QCheckBox*>(QStringLiteral("chkNisen"));
        const QStringList corpus = hostileCorpus();
        const QStringList empty = test::viewTexts(ResultView{});
        // Changed below only by calculating, clearing or the switch. Typing and pasting must leave
        // the shown result as it is.
        QStringList expected = empty;

        auto isEntry = [&](QWidget* w) {
            return std::find(entries.begin(), entries.end(), w) != entries.end();
        };
        // Reads the window's entries and switch as they are now, so it is called after the event
        // has been sent.
        auto calculate = [&] {
            return test::viewTexts(runCalculation(window.entryTexts(), window.includeNisen()).view);
        };
        const QString letters = QStringLiteral("abzAZ-+.,/*#!?=_");

        for (int i = 0; i < events; ++i) {
            // May be null when nothing has the focus; the key events are then skipped, but the
            // checks at the end of the turn still run.
            QWidget* focus = QApplication::focusWidget();
            // The limits below are running totals in percent: digits take 0 to 34, letters 35 to
            // 39, and so on; the final else, clicking an entry, gets 95 to 99.
            const int kind = chance(100);
            QString what;
            if (kind < 35) {
                what = QStringLiteral("digit");
                if (focus)
                    QTest::keyClick(focus, char('0' + chance(10)));
            } else if (kind < 40) {
                what = QStringLiteral("letter");
                if (focus)
                    QTest::keyClick(focus, letters.at(chance(letters.size())).toLatin1());
            } else if (kind < 50) {
                what = QStringLiteral("backspace");
                if (focus)
                    QTest::keyClick(focus, Qt::Key_Backspace);
            } else if (kind < 54) {
                what = QStringLiteral("delete");
                // In a line edit Shift+Delete commonly means cut and Ctrl+Delete deletes to the
                // end of a word, so these are other ways to change the text.
                const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier,
                                                      Qt::ControlModifier, Qt::AltModifier};
                if (focus)
                    QTest::keyClick(focus, Qt::Key_Delete, mods[chance(4)]);
            } else if (kind < 64) {
                what = QStringLiteral("tab");
                if (focus)
                    QTest::keyClick(focus, chance(2) ? Qt::Key_Tab : Qt::Key_Backtab,
                                    chance(2) ? Qt::NoModifier : Qt::ShiftModifier);
            } else if (kind < 70) {
                what = QStringLiteral("enter");
                if (focus) {
                    QTest::keyClick(focus, chance(2) ? Qt::Key_Return : Qt::Key_Enter);
                    // Enter calculates from an entry only; with the focus elsewhere the results
                    // must stay.
                    if (isEntry(focus))
                        expected = calculate();
                }
            } else if (kind < 82) {
                what = QStringLiteral("paste");
                // Set anew before each paste, so text cut by an earlier event does not get in.
                QGuiApplication::clipboard()->setText(corpus.at(chance(corpus.size())));
                if (focus)
                    QTest::keyClick(focus, Qt::Key_Insert, Qt::ShiftModifier);
            } else if (kind < 87) {
                what = QStringLiteral("execute");
                QTest::mouseClick(execute, Qt::LeftButton);
                expected = calculate();
            } else if (kind < 90) {
                what = QStringLiteral("clear");
                QTest::mouseClick(clear, Qt::LeftButton);
                expected = empty;
            } else if (kind < 93) {
                // The result shown was calculated under the other setting, so switching must blank
                // it until the next calculation.
                what = QStringLiteral("switch");
                QTest::mouseClick(nisen, Qt::LeftButton);
                expected = empty;
            } else if (kind < 95) {
                what = QStringLiteral("about");
                QWidget* before = QApplication::focusWidget();
                const QStringList textsBefore = [&] {
                    QStringList t;
                    for (QLineEdit* e : entries)
                        t << e->text();
                    return t;
                }();
                QMenuBar* bar = window.menuBar();
                QTest::mouseClick(bar, Qt::LeftButton, {},
                                  bar->actionGeometry(window.infoAction()).center());
                // The QPointer becomes null when the dialog is deleted, which the wait further
                // down relies on.
                QPointer<AboutDialog> form = about.form();
                QVERIFY2(form, "the About box did not open");
                QVERIFY(!window.isEnabled());
                // Sent straight to an entry of the disabled window. The digits must have no
                // effect, which the comparison with textsBefore checks.
                QTest::keyClicks(entries[chance(kEntryCount)], QStringLiteral("12"));
                // Three ways out, by button, by Return and by closing the window, must all end in
                // the same state.
                switch (chance(3)) {
                case 0:
                    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1")),
                                      Qt::LeftButton);
                    break;
                case 1:
                    QTest::keyClick(form, Qt::Key_Return);
                    break;
                default:
                    form->close();
                    break;
                }
                // The deletion may wait for the event loop, so this keeps it running until the
                // dialog is gone.
                QTRY_VERIFY(form.isNull());
                QVERIFY(window.isEnabled());
                for (int e = 0; e < kEntryCount; ++e)
                    QCOMPARE(entries[e]->text(), textsBefore.at(e));
                // The focus can come back a little after the window is enabled again, hence the
                // retry; there is nothing to compare if no widget had it before.
                if (before)
                    QTRY_COMPARE(QApplication::focusWidget(), before);
            } else {
                what = QStringLiteral("click an entry");
                QTest::mouseClick(entries[chance(kEntryCount)], Qt::LeftButton);
                // A click places the caret; put it back at the end as typing would
                // find it after the next change.
                if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                    e->end(false);
            }

            // Names the event and seed needed to repeat a failure. A failed check returns from the
            // slot, so the soak ends at the first broken turn.
            const QByteArray where =
                QStringLiteral("event %1 (%2), seed %3").arg(i).arg(what).arg(seed).toUtf8();
            for (QLineEdit* e : entries) {
                const QString text = e->text();
                QVERIFY2(text.size() <= kEntryMaxLength, where.constData());
                const std::string utf8 = toStdString(text);
                // An entry is empty or holds an amount that formatting gives back unchanged, as
                // "1,234" does; a missing or misplaced comma would show up as a difference.
                QVERIFY2(text.isEmpty() ||
                             (parseAmount(utf8) && formatAmount(utf8, kEntryPattern) == utf8),
                         (where + " entry holds " + text.toUtf8()).constData());
                // The events include no arrow or Home keys and a click puts the caret back, so it
                // must be at the end. A selection is left out, since it may end elsewhere.
                if (e->hasFocus() && !e->hasSelectedText())
                    QVERIFY2(e->cursorPosition() == text.size(), where.constData());
            }
            QStringList shown;
            for (QLabel* l : results)
                shown << l->text();
            // Compared after every event, including those that should not touch the results.
            QVERIFY2(shown == expected, where.constData());
        }
        // Printed past Qt Test's cap on messages, which the soak's warnings reach.
        std::printf("soak: %d events with seed %u, every check held\n", events, seed);
    }
};

TALLIVO_GUI_TEST_MAIN(SoakTest)
#include "soak_test.moc"
