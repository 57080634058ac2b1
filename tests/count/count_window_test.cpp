/*
 * Drives the cash counting window through Qt's event system, as a user with keyboard and mouse
 * would, and compares what its labels, entries, tables, CSV exports and PDF pages then say with
 * figures worked by hand. Each test starts from a fresh window, an empty settings file and no
 * saved history, and finds widgets by object name. FakeCountDesk stands in for the clock, the file
 * dialogs, the error messages and the beep, so a test sets the answers beforehand and reads
 * afterwards what the window asked for. Table-driven cases carry their keystrokes as a Script.
 * Tests of remembered state destroy the window and open another on the same history and settings.
 * The PDF tests need pdftotext, pdfinfo and pdffonts on the path.
 */
#include "count/count_launcher.h"
#include "count/count_window.h"
#include "count/history_model.h"
#include "print/print_preview.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/gui_test_main.h"
#include "tests/support/test_desktop.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace tallivo::test {

// Answers at once with whatever its public fields hold, so no dialog can block a test. Tests
// change the fields while the window is open, which works because the window keeps using this same
// object.
class FakeCountDesk final : public CountDesk {
public:
    // Time stands still until a test moves it, so saved times and suggested file names can be
    // compared exactly.
    QDateTime now() override { return clock; }
    // Gives back two answers, as the real dialog would: the path as the result and the encoding
    // through the reference.
    QString exportPath(QWidget*, const QString&, batch::Encoding& encoding) override
    {
        encoding = exportEncoding;
        return exportTo;
    }
    // Keeps the suggested name even when pdfTo is empty, so a test can check the name without a
    // file being written.
    QString pdfPath(QWidget*, const QString& suggested) override
    {
        suggestedPdf = suggested;
        return pdfTo;
    }
    QString feeProfilePath(QWidget*, const QString&) override { return feeProfileTo; }
    // Collects messages instead of showing them; tests check both that the list is empty after a
    // success and that one failure adds exactly one message.
    void showError(QWidget*, const QString& message) override { errors << message; }
    void beep() override { ++beeps; }

    // The zone is a fixed offset of nine hours, in seconds, so the "+09:00" in saved records does
    // not depend on the machine's own zone. The 31 seconds show in the ISO time but not in the
    // displayed 18:05.
    QDateTime clock{QDate(2026, 12, 22), QTime(18, 5, 31), QTimeZone(9 * 3600)};
    QString exportTo;
    batch::Encoding exportEncoding = batch::Encoding::Utf8;
    // Empty unless a test sets it, which the window takes as a cancelled dialog.
    QString pdfTo;
    QString suggestedPdf;
    QString feeProfileTo;
    QStringList errors;
    int beeps = 0;
};

// A keystroke script: text typed into the named entry.
struct Typing {
    // The object name of an entry. In some tables it names a radio button instead; the test then
    // clicks it and leaves keys empty.
    const char* entry;
    const char* keys;
};
using Script = std::vector<Typing>;

} // namespace tallivo::test

// QTest::addColumn and QFETCH need Script known as a metatype. The macro specializes a template of
// Qt's global namespace, so it has to stand outside tallivo::test, which is why that namespace is
// closed above and opened again below.
Q_DECLARE_METATYPE(tallivo::test::Script)

namespace tallivo::test {

class CountWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared before the window, so it is destroyed after it; the window works with this object
    // for as long as it lives.
    FakeCountDesk m_desk;
    // Owned here and handed to the window as a plain pointer, so it must outlive every window
    // opened on it.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<CountWindow> m_window;

    // One path for the whole run: windows opened one after another within a test share the log,
    // and init() removes it between tests.
    QString historyPath() const { return m_folder.filePath(QStringLiteral("history.csv")); }

    // Runs a command-line program and returns its standard output as text. A program that is
    // absent, fails or takes longer than 30 seconds gives a warning here rather than a failure;
    // the caller's checks on the text then fail.
    static QString tool(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // waitForFinished also returns false when the process could not start, so the exit code is
        // looked at only for one that ran to its end.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            qWarning("%s failed", qPrintable(program));
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Opens a window on the current log and settings. To test what is remembered, call
    // m_window.reset() first: the assignment below builds the new window before it destroys the
    // old one, so without the reset both would be alive while the new one reads.
    void openWindow()
    {
        m_window =
            std::make_unique<CountWindow>(m_desk, CountStorage{historyPath(), m_settings.get()});
        // QVERIFY returns from the function it stands in, so helpers that use it must return void,
        // and a failure here is recorded without stopping the calling test's own code.
        QVERIFY(showActive(*m_window));
    }

    // Looks through all descendants of the window, by object name and type. A misspelt name or a
    // wrong type gives null and a warning that names the widget.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        T* widget = m_window->findChild<T*>(name);
        if (!widget)
            qWarning("no widget %s", qPrintable(name));
        return widget;
    }
    QLineEdit* entry(const QString& name) const { return find<QLineEdit>(name); }
    // For labels that exist: the result of find() is used without a check, unlike in type() and
    // click().
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    static QColor colourOf(const QWidget* widget)
    {
        // WindowText is the palette role a QLabel draws its text with, so this is the colour asked
        // for, not one measured from pixels.
        return widget->palette().color(QPalette::WindowText);
    }

    // Types into an entry as the user does: it takes the focus, then the keys.
    void type(const QString& name, const QString& keys)
    {
        QLineEdit* e = entry(name);
        QVERIFY(e);
        // Focus set this way leaves the text already there unselected, so keys add to it. A test
        // that means to replace a figure calls clear() or selectAll() first.
        e->setFocus();
        QTest::keyClicks(e, keys);
    }
    // Japanese arrives from the input method, committed a phrase at a time.
    void commitText(const QString& name, const QString& text)
    {
        QLineEdit* e = entry(name);
        QVERIFY(e);
        e->setFocus();
        QInputMethodEvent event;
        event.setCommitString(text);
        // sendEvent delivers at once, so the text is in the entry when this returns; the event can
        // live on the stack because it is not queued.
        QApplication::sendEvent(e, &event);
    }
    // Types the entries in the order given. Names and keys are read as UTF-8, and an entry with
    // empty keys still takes the focus.
    void run(const Script& script)
    {
        for (const Typing& t : script)
            type(QString::fromUtf8(t.entry), QString::fromUtf8(t.keys));
    }
    void click(const QString& name)
    {
        QWidget* w = find(name);
        QVERIFY(w);
        // A radio button answers a click on its indicator and label, not on the empty space a
        // layout may give it beyond them. Eight pixels from the left edge lands on the indicator,
        // where the centre of a wide button could miss.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }

    // An evening's drawer, 191,962 yen, with a roll of 100 yen coins.
    void typeDrawer()
    {
        // Notes make 120,000 + 30,000 + 2,000 + 25,000 = 177,000. Coins make 7,000 + 6,300 + 1,100
        // + 480 + 45 + 37 = 14,962, where the 6,300 is 13 loose hundreds and a roll of 50. In all
        // 237 pieces; later tests rely on these counts.
        run({{"loose_10000", "12"},
             {"loose_5000", "6"},
             {"loose_2000", "1"},
             {"loose_1000", "25"},
             {"loose_500", "14"},
             {"loose_100", "13"},
             {"packs_100", "1"},
             {"loose_50", "22"},
             {"loose_10", "48"},
             {"loose_5", "9"},
             {"loose_1", "37"}});
    }

private slots:
    // Runs before every test function and every data row. The folder lives as long as the test
    // object, so what an earlier test left in it has to be removed here.
    void init()
    {
        QVERIFY(m_folder.isValid());
        // The result is ignored because on most runs there may be no log to remove.
        QFile::remove(historyPath());
        m_settings = std::make_unique<QSettings>(m_folder.filePath(QStringLiteral("settings.ini")),
                                                 QSettings::IniFormat);
        // The ini file survives from the test before; without this, a float, register name or fee
        // profile kept there would show up in the next window.
        m_settings->clear();
        // Assigned in place and before the window opens, so the window starts with the default
        // clock, no paths and no errors.
        m_desk = FakeCountDesk();
        openWindow();
    }
    // The window goes first because it holds a plain pointer to the settings.
    void cleanup()
    {
        m_window.reset();
        m_settings.reset();
    }

    void typingUpdatesEachRowAndTheTotals_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QStringList>("rows"); // face: pieces / value
        QTest::addColumn<QString>("totalPieces");
        QTest::addColumn<QString>("totalAmount");

        QTest::newRow("loose notes, regrouped")
            << Script{{"loose_10000", "1234"}} << QStringList{"10000:1,234/12,340,000"} << "1,234"
            << "12,340,000";
        // 2 bundles of 100 and 5 loose notes are 205 pieces, worth 205,000 yen.
        QTest::newRow("a bundle is a hundred notes")
            << Script{{"packs_1000", "2"}, {"loose_1000", "5"}} << QStringList{"1000:205/205,000"}
            << "205"
            << "205,000";
        // 3 rolls of 50 make 150 one-yen coins; a roll and 2 loose make 52 coins of 500 yen,
        // 26,000 yen. Together 202 pieces and 26,150 yen.
        QTest::newRow("a roll is fifty coins")
            << Script{{"packs_1", "3"}, {"packs_500", "1"}, {"loose_500", "2"}}
            << QStringList{"1:150/150", "500:52/26,000"} << "202"
            << "26,150";
        // The letter, comma, minus sign and point are dropped one by one and the digits between
        // them stay: 123 coins of 50 yen, 6,150 yen.
        QTest::newRow("only digits are typed")
            << Script{{"loose_50", "1a,-2.3"}} << QStringList{"50:123/6,150"} << "123"
            << "6,150";
        QTest::newRow("nothing counted") << Script{} << QStringList{} << "0"
                                         << "0";
    }
    void typingUpdatesEachRowAndTheTotals()
    {
        QFETCH(Script, script);
        QFETCH(QStringList, rows);
        run(script);
        for (const QString& row : rows) {
            // "1000:205/205,000" splits into the face, which completes the label names pieces_1000
            // and value_1000, and the two figures they should show. Rows a case does not list are
            // checked only through the totals.
            const QStringList parts = row.split(QLatin1Char(':'));
            const QStringList figures = parts[1].split(QLatin1Char('/'));
            QCOMPARE(text(QStringLiteral("pieces_") + parts[0]), figures[0]);
            QCOMPARE(text(QStringLiteral("value_") + parts[0]), figures[1]);
        }
        // QTEST compares with the data column of that name, so these columns need no QFETCH.
        QTEST(text(QStringLiteral("totalPieces")), "totalPieces");
        QTEST(text(QStringLiteral("totalAmount")), "totalAmount");
        QVERIFY(find(QStringLiteral("totalAmount"))
                    ->accessibleName()
                    .startsWith(QStringLiteral("合計金額 ")));
    }

    // Edits inside a grouped figure, as a spreadsheet makes them: the caret
    // stays after the digit typed however the commas move.
    void editingKeepsTheCaretWhereTheUserTyped_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
        // Turns a list of key and modifier pairs into events that can be stored in a data column
        // and replayed on the entry later.
        auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
            QTestEventList events;
            for (const auto& [key, mods] : list)
                events.addKeyClick(key, mods);
            return events;
        };
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // "3,900" with 12 typed in front becomes 123,900 and the caret stands after the 2, at
        // position 2, before the 3.
        QTest::newRow("Home, then digits in front")
            << "3900" << keys({{Qt::Key_Home, none}, {Qt::Key_1, none}, {Qt::Key_2, none}})
            << "123,900" << 2;
        // In "1,234,567" three steps right stop after "1,2". The 0 goes in there, and the caret
        // ends after the third digit of "12,034,567", at position 4 because the comma counts as a
        // position.
        QTest::newRow("a digit in the middle") << "1234567"
                                               << keys({{Qt::Key_Home, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_Right, none},
                                                        {Qt::Key_0, none}})
                                               << "12,034,567" << 4;
        QTest::newRow("a digit at the end") << "3900" << keys({{Qt::Key_5, none}}) << "39,005" << 6;
        // The caret stands between the 3 and the comma. Taking out the comma alone would change
        // nothing, since grouping puts it back, so the 9 goes and "300" is left.
        QTest::newRow("Delete before the comma takes the next digit")
            << "3900" << keys({{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Delete, none}})
            << "300" << 1;
        QTest::newRow("Delete at the start takes one digit")
            << "3900" << keys({{Qt::Key_Home, none}, {Qt::Key_Delete, none}}) << "900" << 0;
        // Here the caret stands just after the comma, and the 3 before it is what goes; the comma
        // goes with it and the caret lands at 0.
        QTest::newRow("Backspace after the comma takes the digit before it")
            << "3900"
            << keys({{Qt::Key_Home, none},
                     {Qt::Key_Right, none},
                     {Qt::Key_Right, none},
                     {Qt::Key_Backspace, none}})
            << "900" << 0;
        QTest::newRow("Backspace at the end")
            << "123900" << keys({{Qt::Key_Backspace, none}}) << "12,390" << 6;
        QTest::newRow("Ctrl+A selects all, a digit replaces it")
            << "3900"
            << keys({{Qt::Key_Home, none}, {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_7, none}})
            << "7" << 1;
        QTest::newRow("Ctrl+A and Delete empty it")
            << "3900" << keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, none}}) << ""
            << 0;
        // Three steps with Shift select "3,9", comma included; the 8 takes its place before the
        // remaining "00".
        QTest::newRow("a selection typed over") << "3900"
                                                << keys({{Qt::Key_Home, none},
                                                         {Qt::Key_Right, Qt::ShiftModifier},
                                                         {Qt::Key_Right, Qt::ShiftModifier},
                                                         {Qt::Key_Right, Qt::ShiftModifier},
                                                         {Qt::Key_8, none}})
                                                << "800" << 1;
        QTest::newRow("undo takes back the last digit")
            << "3900" << keys({{Qt::Key_5, none}, {Qt::Key_Z, Qt::ControlModifier}}) << "3,900"
            << 5;
        // Deleting the 3 leaves 900 and deleting the 9 leaves 00, which shows as a single 0 rather
        // than as an empty entry.
        QTest::newRow("a leading zero goes")
            << "3900"
            << keys({{Qt::Key_Home, none}, {Qt::Key_Delete, none}, {Qt::Key_Delete, none}}) << "0"
            << 0;
    }
    void editingKeepsTheCaretWhereTheUserTyped()
    {
        QFETCH(QString, start);
        QFETCH(QTestEventList, keys);
        // The start text is typed too, so it is grouped and the caret is at its end before the
        // case's own keys arrive.
        type(QStringLiteral("payouts"), start);
        QLineEdit* payouts = entry(QStringLiteral("payouts"));
        keys.simulate(payouts);
        QTEST(payouts->text(), "shown");
        QTEST(payouts->cursorPosition(), "caret");
        // None of these edits is a refused one, so a beep would mean that a key was turned away.
        QCOMPARE(m_desk.beeps, 0);
        // Fetched as a local copy because remove() changes it. For the emptied entry the text is
        // "" and toLongLong gives 0, which is also what the sheet must hold.
        QFETCH(QString, shown);
        QCOMPARE(m_window->sheet().inputs.expectedParts->payouts,
                 shown.remove(QLatin1Char(',')).toLongLong());
    }

    // The largest count each entry takes shows whole in every cell, and a
    // larger one is refused with a beep rather than cut.
    void theLargestCountShowsWholeInEveryCell()
    {
        // Eight nines are typed and the limit takes five, so the last three are refused with one
        // beep each.
        type(QStringLiteral("loose_2000"), QStringLiteral("99999999"));
        QCOMPARE(entry(QStringLiteral("loose_2000"))->text(), QStringLiteral("99,999"));
        QCOMPARE(m_desk.beeps, 3);
        QVERIFY(entry(QStringLiteral("loose_2000"))
                    ->toolTip()
                    .contains(QStringLiteral("99,999 枚まで")));
        // Fills every entry to its limit. loose_2000 is full already and stays at 99,999.
        for (const char* face :
             {"10000", "5000", "2000", "1000", "500", "100", "50", "10", "5", "1"}) {
            type(QStringLiteral("loose_") + QLatin1String(face), QStringLiteral("99999"));
            type(QStringLiteral("packs_") + QLatin1String(face), QStringLiteral("9999"));
        }
        // A note row holds 99,999 + 9,999 × 100 = 1,099,899 pieces and a coin row 99,999 + 9,999 ×
        // 50 = 599,949. The four note faces add up to 18,000 yen and the six coin faces to 666,
        // which gives 19,798,182,000 + 399,566,034. The sum is beyond 32 bits.
        QCOMPARE(text(QStringLiteral("totalAmount")), QStringLiteral("20,197,748,034"));
        QCOMPARE(text(QStringLiteral("totalPieces")), QStringLiteral("7,999,290"));
        QCOMPARE(text(QStringLiteral("value_10000")), QStringLiteral("10,998,990,000"));
        // A float of more one-yen coins than the drawer holds names the shortfall.
        entry(QStringLiteral("packs_1"))->clear();
        // With packs_1 emptied the drawer has 99,999 one-yen coins against a target of 599,949, so
        // 499,950 are lacking. The two amounts add up to 199,999,999,998, the widest expected
        // figure tried here.
        run({{"target_1", "599949"}, {"openingFund", "99999999999"}, {"cashSales", "99999999999"}});
        QCOMPARE(text(QStringLiteral("deposit_1")), QStringLiteral("不足 499,950"));
        QCOMPARE(text(QStringLiteral("expected")), QStringLiteral("199,999,999,998 円"));
        // Lets pending layout and resize events run first; otherwise the widths below could be
        // those from before the figures grew.
        QApplication::processEvents();
        // Each figure fits the room its cell gives text, by the font's own measure.
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            // Only named labels that show a figure on one line are measured. A wrapped label grows
            // in height instead, so its text may be wider than the label.
            if (label->objectName().isEmpty() || label->wordWrap() ||
                !label->text().contains(QRegularExpression(QStringLiteral("[0-9]"))))
                continue;
            const int room = label->contentsRect().width() - 2 * label->margin();
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= room,
                     qPrintable(label->objectName() + QLatin1Char(' ') + label->text()));
        }
        for (QLineEdit* e : m_window->findChildren<QLineEdit*>()) {
            if (e->text().isEmpty())
                continue;
            // Rebuilds the style option a line edit draws itself with, so the style can say which
            // rectangle is left for text inside the frame.
            QStyleOptionFrame option;
            option.initFrom(e);
            option.lineWidth =
                e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e)
                              : 0;
            const QRect contents =
                e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
            const QMargins margins = e->textMargins();
            // Besides its text margins, QLineEdit keeps 2 pixels free at either side of the text;
            // 2 * 2 takes both off.
            const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
            QVERIFY2(e->fontMetrics().horizontalAdvance(e->text()) <= room,
                     qPrintable(e->objectName() + QLatin1Char(' ') + e->text()));
        }
        // Where the pixels are: the leftmost digit of the total is drawn, not cut.
        QLabel* total = find<QLabel>(QStringLiteral("totalAmount"));
        const QImage image = total->grab().toImage();
        // The total is aligned to the right, so its text starts one text width before the right
        // edge. If that start fell left of the contents, the first digit would be cut.
        const int textLeft =
            total->contentsRect().right() - total->fontMetrics().horizontalAdvance(total->text());
        QVERIFY(textLeft >= total->contentsRect().left());
        bool inked = false;
        // Scans the width of one digit from where the text starts and stops at the first dark
        // pixel. The first digit is still a 2 after packs_1 was emptied: the total is then
        // 20,197,248,084.
        for (int x = textLeft;
             x < textLeft + total->fontMetrics().horizontalAdvance(QStringLiteral("2")) && !inked;
             ++x)
            for (int y = 0; y < image.height() && !inked; ++y)
                inked = qGray(image.pixel(x, y)) < 100;
        QVERIFY(inked);
    }

    void tabAndEnterMoveDownTheRows()
    {
        // A new window starts in the first loose entry, so counting can begin without a click. The
        // steps below ask for the focus widget each time, so every key goes where the one before
        // it led.
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("loose_10000")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("loose_5000")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("loose_2000")));
        // The keypad's Enter is a different key code from Return and needs its own check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("loose_1000")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("loose_2000")));
        // From the last row down into the next column.
        entry(QStringLiteral("loose_1"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), entry(QStringLiteral("packs_10000")));
        // One bundle and the 3 loose notes typed at the start are 103 notes, 1,030,000 yen.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
        QCOMPARE(text(QStringLiteral("totalAmount")), QStringLiteral("1,030,000"));
    }

    void balanceShowsItsSignAndColour_data()
    {
        QTest::addColumn<Script>("expected");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("balance");

        // The parts give 30,000 + 165,400 - 3,900 = 191,500, and the drawer of 191,962 is 462
        // over. Typed directly, 192,000 is 38 more than the drawer and 191,962 is even.
        QTest::newRow("over, from the parts")
            << Script{{"openingFund", "30000"}, {"cashSales", "165400"}, {"payouts", "3900"}}
            << "過剰 462 円" << int(Balance::Over);
        QTest::newRow("short, typed directly")
            << Script{{"expectedDirect", ""}, {"expectedEntry", "192000"}} << "不足 38 円"
            << int(Balance::Short);
        QTest::newRow("even") << Script{{"expectedDirect", ""}, {"expectedEntry", "191962"}}
                              << "ぴったり" << int(Balance::Even);
    }
    void balanceShowsItsSignAndColour()
    {
        QFETCH(Script, expected);
        QFETCH(QString, shown);
        QFETCH(int, balance);
        typeDrawer();
        // expectedDirect is a choice to click, not an entry to type into, and it has to come
        // before expectedEntry in a script so that the direct amount is the one in use.
        for (const Typing& t : expected) {
            if (QString::fromUtf8(t.entry) == QStringLiteral("expectedDirect"))
                click(QStringLiteral("expectedDirect"));
            else
                type(QString::fromUtf8(t.entry), QString::fromUtf8(t.keys));
        }
        QCOMPARE(text(QStringLiteral("balance")), shown);
        // The balance travels through its data column as an int and is turned back into the enum
        // here.
        QCOMPARE(colourOf(find(QStringLiteral("balance"))),
                 CountWindow::balanceColor(Balance(balance)));
        // The three colours differ from each other.
        QVERIFY(CountWindow::balanceColor(Balance::Over) !=
                CountWindow::balanceColor(Balance::Short));
        QVERIFY(CountWindow::balanceColor(Balance::Even) !=
                CountWindow::balanceColor(Balance::Short));
    }

    // Alt and a choice's letter picks it, and the keys that follow go into
    // its entry.
    void choosingHowAnAmountIsGivenTypesIntoIt_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QString>("entry");
        QTest::newRow("予定額 typed directly") << 'd' << "expectedEntry";
        QTest::newRow("予定額 from its parts") << 'b' << "openingFund";
        QTest::newRow("a float kept as an amount") << 'a' << "floatAmount";
    }
    void choosingHowAnAmountIsGivenTypesIntoIt()
    {
        QFETCH(char, letter);
        QFETCH(QString, entry);
        // A new window already has the amount from its parts, so the other choice is made first;
        // Alt+B then has something to change.
        if (letter == 'b') // start from the other choice
            QTest::keyClick(m_window.get(), 'd', Qt::AltModifier);
        // Puts the focus in an entry of the count, so the shortcut is tried from where a user
        // would press it.
        type(QStringLiteral("loose_10000"), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), letter, Qt::AltModifier);
        // Waits, because the focus may move only once the event loop has run. The fetched variable
        // entry hides the method of that name, hence this->entry.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(this->entry(entry)));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30000"));
        QCOMPARE(this->entry(entry)->text(), QStringLiteral("30,000"));
    }

    void expectedThatCannotBeIsSaid()
    {
        typeDrawer();
        QCOMPARE(text(QStringLiteral("balance")), QStringLiteral("―"));
        // 1,000 - 2,000 would be an expected amount below zero. The label says so in words, and
        // the balance keeps the dash it had while nothing was entered.
        type(QStringLiteral("openingFund"), QStringLiteral("1000"));
        type(QStringLiteral("payouts"), QStringLiteral("2000"));
        QCOMPARE(text(QStringLiteral("expected")),
                 QStringLiteral("支払が準備金と売上の合計を超えています"));
        QCOMPARE(text(QStringLiteral("balance")), QStringLiteral("―"));
        // The direct entry takes over, and the parts are set aside.
        click(QStringLiteral("expectedDirect"));
        QVERIFY(!entry(QStringLiteral("openingFund"))->isEnabled());
        type(QStringLiteral("expectedEntry"), QStringLiteral("191962"));
        QCOMPARE(text(QStringLiteral("balance")), QStringLiteral("ぴったり"));
    }

    void floatPerDenominationGivesTheDepositAndIsKept()
    {
        typeDrawer();
        // The targets add up to 10,000 + 10,000 + 5,000 + 4,000 + 500 + 450 + 45 + 5 = 30,000 yen,
        // which leaves 161,962 of the 191,962 to deposit.
        run({{"target_5000", "2"},
             {"target_1000", "10"},
             {"target_500", "10"},
             {"target_100", "40"},
             {"target_50", "10"},
             {"target_10", "45"},
             {"target_5", "9"},
             {"target_1", "5"}});
        QCOMPARE(text(QStringLiteral("deposit_10000")), QStringLiteral("12"));
        // 13 loose and a roll of 50 are 63 coins; 40 stay and 23 go.
        QCOMPARE(text(QStringLiteral("deposit_100")), QStringLiteral("23"));
        QCOMPARE(text(QStringLiteral("deposit_5")), QString()); // all nine stay
        QCOMPARE(text(QStringLiteral("keptTotal")), QStringLiteral("30,000"));
        QCOMPARE(text(QStringLiteral("depositTotal")), QStringLiteral("161,962"));
        QCOMPARE(text(QStringLiteral("floatStatus")),
                 QStringLiteral("入金 161,962 円、準備金 30,000 円"));

        // The targets are the user's default: a new window starts with them.
        m_window.reset();
        // Opens on the same settings object, where the window just closed left its targets. A face
        // without a target comes back empty, not as 0.
        openWindow();
        QCOMPARE(entry(QStringLiteral("target_10"))->text(), QStringLiteral("45"));
        QCOMPARE(entry(QStringLiteral("target_10000"))->text(), QString());
        QVERIFY(find<QRadioButton>(QStringLiteral("floatByCounts"))->isChecked());
    }

    void floatByAmountKeepsTheShapeOfTheShopsFloat()
    {
        typeDrawer();
        // Without a float per denomination: the default shape, 1,000 yen notes
        // and every coin near a roll.
        click(QStringLiteral("floatByAmount"));
        type(QStringLiteral("floatAmount"), QStringLiteral("30000"));
        // From 10,000 yen down to 1 yen: 5,000 + 2,000 + 10,000 + 7,000 + 4,400 + 1,050 + 470 + 45
        // + 35 = 30,000. A face that keeps nothing shows as empty.
        const QStringList byDefault{"", "1", "1", "10", "14", "44", "21", "47", "9", "35"};
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const QString face = QString::number(kDenominations[slot].faceValue);
            QCOMPARE(entry(QStringLiteral("target_") + face)->text(), byDefault[slot]);
            // In this mode the target entries show the result of the calculation, so they must not
            // take typing.
            QVERIFY(entry(QStringLiteral("target_") + face)->isReadOnly());
        }
        QCOMPARE(text(QStringLiteral("depositTotal")), QStringLiteral("161,962"));

        // The shop's float per denomination is the shape: 40,000 keeps it
        // whole and a 10,000 yen note more.
        click(QStringLiteral("floatByCounts"));
        run({{"target_5000", "2"},
             {"target_1000", "10"},
             {"target_500", "10"},
             {"target_100", "40"},
             {"target_50", "10"},
             {"target_10", "45"},
             {"target_5", "9"},
             {"target_1", "5"}});
        click(QStringLiteral("floatByAmount"));
        // The entry still holds 30,000; without the selection the new digits would be added to it.
        entry(QStringLiteral("floatAmount"))->selectAll();
        type(QStringLiteral("floatAmount"), QStringLiteral("40000"));
        // The shop's own float makes 30,000 and the missing 10,000 is one note, so the rest of the
        // shape is unchanged.
        const QStringList kept{"1", "2", "", "10", "10", "40", "10", "45", "9", "5"};
        // Counted less kept, face by face: 12 - 1 = 11, 6 - 2 = 4, and so on down to 37 - 5 = 32.
        // The nine 5 yen coins all stay, so that cell is empty.
        const QStringList deposit{"11", "4", "1", "15", "4", "23", "12", "3", "", "32"};
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const QString face = QString::number(kDenominations[slot].faceValue);
            QCOMPARE(entry(QStringLiteral("target_") + face)->text(), kept[slot]);
            QCOMPARE(text(QStringLiteral("deposit_") + face), deposit[slot]);
        }
        QCOMPARE(text(QStringLiteral("depositTotal")), QStringLiteral("151,962"));

        // The mode and the amount are kept; back per denomination, the
        // targets typed before come back.
        m_window.reset();
        openWindow();
        QVERIFY(find<QRadioButton>(QStringLiteral("floatByAmount"))->isChecked());
        QCOMPARE(entry(QStringLiteral("floatAmount"))->text(), QStringLiteral("40,000"));
        click(QStringLiteral("floatByCounts"));
        QCOMPARE(entry(QStringLiteral("target_1000"))->text(), QStringLiteral("10"));
        QVERIFY(!entry(QStringLiteral("target_1000"))->isReadOnly());
    }

    // Worked by hand (as in the core's test): tomorrow's float of 150
    // thousand-yen notes, 120 hundreds, 100 tens and 60 ones, against the 20,
    // 15, 30 and 5 that stay, lacks one bundle and 30 notes, two rolls and 5,
    // a roll and 20, a roll and 5: 360 pieces, 141,255 yen. The example fee
    // profile asks 550 yen for 11 to 500 pieces.
    void tomorrowsChangeIsOrderedInRollsAndBundlesWithItsFee()
    {
        run({{"loose_5000", "2"},
             {"loose_1000", "20"},
             {"loose_500", "4"},
             {"loose_100", "15"},
             {"loose_10", "30"},
             {"loose_1", "5"},
             {"target_1000", "150"},
             {"target_100", "120"},
             {"target_10", "100"},
             {"target_1", "60"}});
        auto* order = find<QTableWidget>(QStringLiteral("changeOrder"));
        QCOMPARE(order->rowCount(), 5);
        // The 105 hundreds still needed (120 - 15) are 2 rolls of 50 and 5 loose. The 5,000 and
        // 500 yen pieces in the drawer have no target and so no row; the last row is the total.
        const QStringList rows[] = {{"千円", "1 帯", "30", "130", "130,000"},
                                    {"百円", "2 本", "5", "105", "10,500"},
                                    {"十円", "1 本", "20", "70", "700"},
                                    {"一円", "1 本", "5", "55", "55"},
                                    {"合計", "", "", "360", "141,255"}};
        for (int row = 0; row < 5; ++row) {
            // QTableWidget gives null for a cell that was not set, and such a cell counts as empty
            // text here.
            for (int column = 0; column < 5; ++column)
                QCOMPARE(order->item(row, column) ? order->item(row, column)->text() : QString(),
                         rows[row][column]);
        }
        QVERIFY2(text(QStringLiteral("changeStatus"))
                     .contains(QStringLiteral("手数料の見積り: 550 円（360 枚")),
                 qPrintable(text(QStringLiteral("changeStatus"))));
        QCOMPARE(m_window->changeOrder().fetch.totalAmount(), std::int64_t{141255});

        // Another bank's fees, chosen and kept for the next window.
        const QString fees = m_folder.filePath(QStringLiteral("fees.txt"));
        QFile file(fees);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One range covers 1 to 1,000 pieces, so the 360 pieces cost 770 yen. The file is closed
        // before the click, so the window reads it complete.
        file.write("name = 近所の銀行\n1-1000 = 770\n");
        file.close();
        m_desk.feeProfileTo = fees;
        click(QStringLiteral("chooseFeeProfile"));
        QVERIFY(text(QStringLiteral("changeStatus"))
                    .contains(QStringLiteral("770 円（360 枚、近所の銀行）")));

        // The page says it too.
        m_desk.pdfTo = m_folder.filePath(QStringLiteral("change.pdf"));
        click(QStringLiteral("savePdf"));
        const QString page = tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), m_desk.pdfTo, QStringLiteral("-")});
        // The page joins packs and loose pieces in one phrase, such as "2 本 + 5 枚", where the
        // table has them in separate columns.
        for (const char* wanted : {"両替", "1 帯 + 30 枚", "2 本 + 5 枚", "141,255", "770 円"})
            QVERIFY2(page.contains(QString::fromUtf8(wanted)), wanted);

        m_window.reset();
        openWindow();
        QVERIFY(text(QStringLiteral("changeStatus")).contains(QStringLiteral("770 円")));
    }

    void aFloatTheDrawerCannotLeaveNamesWhatFallsShort_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QStringList>("shortCells"); // face: text
        QTest::addColumn<QString>("status");

        // 20 - 9 = 11 five-yen and 50 - 37 = 13 one-yen coins are lacking.
        QTest::newRow("per denomination")
            << Script{{"loose_5", "9"}, {"loose_1", "37"}, {"target_5", "20"}, {"target_1", "50"}}
            << QStringList{"5:不足 11", "1:不足 13"}
            << "準備金を残せません: 五円が 11 枚、一円が 13 枚足りません";
        // Three ten-thousand notes make 30,000, but with no one-yen coins the last 3 yen cannot be
        // made. The cell for 10,000 is expected to be empty: while the float cannot be left, no
        // deposit is shown.
        QTest::newRow("by amount, no coins for the last yen")
            << Script{{"loose_10000", "10"},
                      {"loose_10", "10"},
                      {"floatByAmount", ""},
                      {"floatAmount", "30003"}}
            << QStringList{"1:不足 3", "10000:"} << "準備金を残せません: 一円が 3 枚足りません";
    }
    void aFloatTheDrawerCannotLeaveNamesWhatFallsShort()
    {
        QFETCH(Script, script);
        QFETCH(QStringList, shortCells);
        for (const Typing& t : script) {
            if (QString::fromUtf8(t.entry) == QStringLiteral("floatByAmount"))
                click(QStringLiteral("floatByAmount"));
            else
                type(QString::fromUtf8(t.entry), QString::fromUtf8(t.keys));
        }
        for (const QString& cell : shortCells) {
            // "10000:" splits into the face and an empty text, since QString::split keeps empty
            // parts.
            const QStringList parts = cell.split(QLatin1Char(':'));
            QLabel* label = find<QLabel>(QStringLiteral("deposit_") + parts[0]);
            QCOMPARE(label->text(), parts[1]);
            if (!parts[1].isEmpty())
                QCOMPARE(colourOf(label), CountWindow::balanceColor(Balance::Short));
        }
        QTEST(text(QStringLiteral("floatStatus")), "status");
        QCOMPARE(colourOf(find(QStringLiteral("floatStatus"))),
                 CountWindow::balanceColor(Balance::Short));
        QCOMPARE(text(QStringLiteral("depositTotal")), QString());
    }

    // An evening of two registers: each counted under its name, the name kept
    // from one count to the next, both summed into the 店舗合計.
    void aTwoRegisterEveningIsSavedSummedListedAndExported()
    {
        find<QComboBox>(QStringLiteral("register"))->setCurrentText(QStringLiteral("レジ1"));
        typeDrawer();
        run({{"openingFund", "30000"}, {"cashSales", "165400"}, {"payouts", "3900"}});
        click(QStringLiteral("floatByAmount"));
        type(QStringLiteral("floatAmount"), QStringLiteral("30000"));
        commitText(QStringLiteral("note"), QStringLiteral("締め 担当 山田"));
        // The spy has to exist before the key is pressed, because it records only the signals sent
        // after it was made.
        QSignalSpy saved(m_window.get(), &CountWindow::recordSaved);
        QTest::keyClick(entry(QStringLiteral("note")), Qt::Key_Return);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(entry(QStringLiteral("note"))->text(), QString());
        QCOMPARE(find<QComboBox>(QStringLiteral("register"))->currentText(),
                 QStringLiteral("レジ1"));

        // The second register: 1 yen short of its 予定額.
        m_desk.clock = m_desk.clock.addSecs(3600);
        click(QStringLiteral("clear"));
        find<QComboBox>(QStringLiteral("register"))->setCurrentText(QStringLiteral("レジ2"));
        // 100,000 + 30,000 + 900 + 9 = 130,909 yen. Expected are the fund of 30,000 left from
        // before and 100,910 of sales; the first register's payouts must be gone after Clear, or
        // the result would not be 1 yen short.
        run({{"loose_10000", "10"},
             {"loose_1000", "30"},
             {"loose_100", "9"},
             {"loose_1", "9"},
             {"cashSales", "100910"}}); // the opening fund stays, as Clear leaves it
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.count(), 2);
        QVERIFY(m_desk.errors.isEmpty());

        const batch::StoreTotal& total = m_window->storeTotal();
        QCOMPARE(total.registers.size(), std::size_t(2));
        QCOMPARE(total.totalAmount(), std::int64_t{191962 + 130909});
        QCOMPARE(total.expected, std::optional<std::int64_t>(191500 + 130910));
        // 322,871 counted against 322,410 expected: the 462 over and the 1 short make 461 over.
        QCOMPARE(toQString(describeDiscrepancy(*total.discrepancy)), QStringLiteral("過剰 461 円"));
        auto* store = find<QTableWidget>(QStringLiteral("storeTotal"));
        QCOMPARE(store->rowCount(), 3);
        QCOMPARE(store->item(2, 0)->text(), QStringLiteral("店舗合計"));
        QCOMPARE(store->item(2, 1)->text(), QStringLiteral("322,871"));
        QCOMPARE(store->item(1, 3)->text(), QStringLiteral("不足 1 円"));
        QCOMPARE(store->item(2, 3)->text(), QStringLiteral("過剰 461 円"));

        // Listed newest first, in a new window as well, whose register is the last one.
        m_window.reset();
        openWindow();
        QCOMPARE(find<QComboBox>(QStringLiteral("register"))->currentText(),
                 QStringLiteral("レジ2"));
        // The names used in earlier counts are offered again, each once.
        QCOMPARE(find<QComboBox>(QStringLiteral("register"))->count(), 2);
        auto* view = find<QTableView>(QStringLiteral("history"));
        QCOMPARE(view->model()->rowCount(), 2);
        auto cell = [&](int row, int column) {
            return view->model()->index(row, column).data().toString();
        };
        QCOMPARE(cell(0, HistoryModel::SavedAt), QStringLiteral("2026/12/22 19:05"));
        QCOMPARE(cell(1, HistoryModel::SavedAt), QStringLiteral("2026/12/22 18:05"));
        QCOMPARE(cell(1, HistoryModel::Register), QStringLiteral("レジ1"));
        QCOMPARE(cell(1, HistoryModel::Note), QStringLiteral("締め 担当 山田"));
        QCOMPARE(cell(1, HistoryModel::Total), QStringLiteral("191,962"));
        QCOMPARE(cell(1, HistoryModel::Balance), QStringLiteral("過剰 462 円"));
        QCOMPARE(cell(0, HistoryModel::Balance), QStringLiteral("不足 1 円"));
        QCOMPARE(cell(1, HistoryModel::Deposit), QStringLiteral("161,962"));
        // The note is the last column and can be read.
        QCOMPARE(view->model()->headerData(HistoryModel::Note, Qt::Horizontal).toString(),
                 QStringLiteral("メモ"));
        QVERIFY(view->columnWidth(HistoryModel::Note) >=
                view->fontMetrics().horizontalAdvance(QStringLiteral("締め 担当 山田")));
        // The history itself is in the order of saving, so its front is the 18:05 count that the
        // table lists last.
        const batch::CountRecord& first = m_window->history().front();
        QCOMPARE(first.savedAt, std::string("2026-12-22T18:05:31+09:00"));
        QCOMPARE(first.expectedParts,
                 std::optional<ExpectedCash>(ExpectedCash{30000, 165400, 3900}));
        QVERIFY(first.keptPieces.has_value());
        // Checks the value kept and not the pieces, which the tests of the float cover.
        QCOMPARE(totalValue(*first.keptPieces), std::int64_t{30000});

        m_desk.exportTo = m_folder.filePath(QStringLiteral("export.csv"));
        click(QStringLiteral("exportHistory"));
        QFile exported(m_desk.exportTo);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray bytes = exported.readAll();
        exported.close();
        // The byte order mark lets a spreadsheet recognize UTF-8. Three line ends are the header
        // and the two records, so the last line is ended too.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), 3);
        // After the note come the pieces, the total, the opening fund, the sales, the payouts, the
        // expected amount and the difference. Figures are written without commas, which would
        // split the columns.
        QVERIFY(bytes.contains("\r\n2026/12/22 18:05,2026-12-22T18:05:31+09:00,\"レジ1\","
                               "\"締め 担当 山田\",237,191962,30000,165400,3900,191500,462,"));
        QVERIFY(text(QStringLiteral("historyStatus")).contains(QStringLiteral("2 件")));

        // Shift_JIS for an older spreadsheet, read back by the toolkit's own decoder.
        m_desk.exportEncoding = batch::Encoding::Cp932;
        click(QStringLiteral("exportHistory"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QByteArray sjis = exported.readAll();
        exported.close();
        QVERIFY(!sjis.startsWith("\xEF\xBB\xBF"));
        QVERIFY(sjis.startsWith("\x93\xFA\x8E\x9E,")); // 日時 in Shift_JIS
        // Where the toolkit has the codec (not every Windows build does).
        QStringDecoder decode("Shift_JIS");
        // An unavailable codec gives an invalid decoder; the byte checks above then stand alone.
        if (decode.isValid()) {
            const QString decoded = decode(sjis);
            QVERIFY(!decode.hasError());
            QVERIFY(decoded.startsWith(QStringLiteral("日時,日時 (ISO 8601),レジ,メモ,")));
            QVERIFY(decoded.contains(
                QStringLiteral("2026/12/22 19:05,2026-12-22T19:05:31+09:00,\"レジ2\"")));
        }
        // The disk-full check at the end takes its limit from the size of the UTF-8 export. In
        // Shift_JIS the file is shorter and could fit under that limit.
        m_desk.exportEncoding = batch::Encoding::Utf8;

        // The evening on paper: both registers, and the 店舗合計 with its 過不足,
        // under the stamp boxes the payroll forms were last printed with.
        print::Report printedBefore;
        printedBefore.stamps = {"係員", "店長"};
        // Writes the labels to the settings the open window uses, so they must be there before the
        // PDF is asked for.
        print::rememberHeader(printedBefore, m_settings.get());
        m_desk.pdfTo = m_folder.filePath(QStringLiteral("store.pdf"));
        click(QStringLiteral("saveStorePdf"));
        QVERIFY2(m_desk.errors.isEmpty(), qPrintable(m_desk.errors.join(QLatin1Char('\n'))));
        // The name carries the clock's time at the moment of saving, 19:05, not that of the first
        // count.
        QCOMPARE(QFileInfo(m_desk.suggestedPdf).fileName(),
                 QStringLiteral("店舗合計_20261222_1905.pdf"));
        const QString page = tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), m_desk.pdfTo, QStringLiteral("-")});
        for (const char* wanted : {"店舗合計", "2026/12/22", "レジ1", "レジ2", "322,871", "322,410",
                                   "過剰 461 円", "不足 1 円", "係員", "店長"})
            QVERIFY2(page.contains(QString::fromUtf8(wanted)), wanted);

        // A disk that fills up in the export's last bytes: the file that was
        // there stays as it was, and the user is told.
        if (!kFileSizeLimits)
            QSKIP("Windows has no limit on a file's size to make a write fail half-way");
        const QString kept = m_folder.filePath(QStringLiteral("kept.csv"));
        QFile older(kept);
        // The write happens only if the file opened, and 15 is the length of the text, so this
        // also makes sure the old file is complete.
        QVERIFY(older.open(QIODevice::WriteOnly) && older.write("an older export") == 15);
        older.close();
        m_desk.exportTo = kept;
        {
            // The same history exported again has the same size, so a limit 10 bytes below it lets
            // nearly everything through and stops the write at its end. The block ends the limit
            // before the file is read back.
            const FileSizeLimit limit(std::uint64_t(bytes.size() - 10));
            click(QStringLiteral("exportHistory"));
        }
        // The list was empty before, so the single message belongs to this export.
        QCOMPARE(m_desk.errors.size(), 1);
        QVERIFY(m_desk.errors.front().startsWith(QStringLiteral("書き出せませんでした")));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older export"));
    }

    void aLogThatDoesNotReadIsSaidAndSavingFailsAloud()
    {
        QFile log(historyPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("something else\n");
        log.close();
        m_window.reset();
        openWindow();
        QVERIFY(text(QStringLiteral("historyStatus")).contains(QStringLiteral("1 行目")));

        // A log that cannot be written: its folder is a file.
        m_window.reset();
        // The path leads through history.csv as if it were a folder. A regular file stands there,
        // so neither the folder nor the log can be created, whatever rights the user has.
        m_window = std::make_unique<CountWindow>(
            m_desk, CountStorage{historyPath() + QStringLiteral("/no/log.csv"), m_settings.get()});
        QVERIFY(showActive(*m_window));
        click(QStringLiteral("saveRecord"));
        QCOMPARE(m_desk.errors.size(), 1);
        QVERIFY(m_desk.errors.front().startsWith(QStringLiteral("記録できませんでした")));
    }

    void thePrintedPageHoldsTheCountAndItsSignatureBoxes()
    {
        typeDrawer();
        run({{"openingFund", "30000"}, {"cashSales", "165400"}, {"payouts", "3900"}});
        click(QStringLiteral("floatByAmount"));
        type(QStringLiteral("floatAmount"), QStringLiteral("30000"));
        // Japanese text goes in as committed input rather than as keystrokes.
        commitText(QStringLiteral("note"), QStringLiteral("レジ1 締め"));
        m_desk.pdfTo = m_folder.filePath(QStringLiteral("count.pdf"));
        click(QStringLiteral("savePdf"));
        QVERIFY2(m_desk.errors.isEmpty(), qPrintable(m_desk.errors.join(QLatin1Char('\n'))));

        const QString text = tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), m_desk.pdfTo, QStringLiteral("-")});
        // Samples from each part of the page: the title and time, the note, a denomination, the
        // total and the roll, the expected amount and balance, the float and deposit, and the
        // labels of the boxes.
        const QStringList wanted{"現金計数表",
                                 "2026年12月22日 18:05",
                                 "レジ1 締め",
                                 "一万円",
                                 "191,962",
                                 "1 本",
                                 "191,500 円",
                                 "過剰 462 円",
                                 "30,000 円 を小銭と千円札で",
                                 "161,962 円",
                                 "作成",
                                 "確認",
                                 "承認"};
        for (const QString& w : wanted)
            QVERIFY2(text.contains(w), qPrintable(w));
        // pdfinfo tells what the text cannot: that everything fits on one page and that the page
        // is A4.
        const QString info = tool(QStringLiteral("pdfinfo"), {m_desk.pdfTo});
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        QVERIFY(info.contains(QStringLiteral("A4")));
        const QString fonts = tool(QStringLiteral("pdffonts"), {m_desk.pdfTo});
        QVERIFY2(fonts.contains(QStringLiteral("IPA")), qPrintable(fonts));
        // Every face embedded: the "emb" column, fifth from the end, says yes.
        const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!rows.isEmpty());
        for (const QString& row : rows) {
            // Counted from the end because the type and encoding columns may contain spaces. The
            // last fields are emb, sub, uni and the two numbers of the object ID, which puts emb
            // fifth from the end.
            const QStringList fields = row.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QVERIFY2(fields.size() > 5 && fields[fields.size() - 5] == QStringLiteral("yes"),
                     qPrintable(row));
        }
    }

    // The stamp boxes are labelled as the payroll forms were last printed
    // with (in their preview, kept in the same settings), one to four boxes.
    void thePageHasTheStampBoxesOfThePayrollForms_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("nothing kept: the forms' own")
            << QString() << QStringList{"作成", "確認", "承認"} << QStringList{};
        QTest::newRow("four kept")
            << QStringLiteral("係員,店長,本部,経理") << QStringList{"係員", "店長", "本部", "経理"}
            << QStringList{"作成", "承認"};
        QTest::newRow("one kept") << QStringLiteral("店長") << QStringList{"店長"}
                                  << QStringList{"作成", "確認", "承認"};
    }
    void thePageHasTheStampBoxesOfThePayrollForms()
    {
        QFETCH(QString, kept);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        // An empty kept leaves the settings without labels, so the page falls back on its own
        // three.
        if (!kept.isEmpty()) {
            print::Report report;
            // The optional is taken without a check, so the text in the table has to be one that
            // parses: one to four labels separated by commas.
            report.stamps = *print::parseStamps(kept.toStdString());
            // The window has been open since init(), so the labels are found only if they are
            // looked up when the page is made, not when the window opens.
            print::rememberHeader(report, m_settings.get());
        }
        typeDrawer();
        m_desk.pdfTo = m_folder.filePath(QStringLiteral("stamps.pdf"));
        click(QStringLiteral("savePdf"));
        QVERIFY2(m_desk.errors.isEmpty(), qPrintable(m_desk.errors.join(QLatin1Char('\n'))));
        // The labels stand side by side, in their order, on one line.
        const QString text = tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), m_desk.pdfTo, QStringLiteral("-")});
        // Builds a pattern such as "係員\s+店長\s+本部\s+経理", which also fails if the labels come in
        // another order.
        const QString line = shown.join(QStringLiteral("\\s+"));
        QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(text));
        for (const QString& label : absent)
            QVERIFY2(!text.contains(label), qPrintable(label));
    }

    void thePdfIsOfferedUnderTheDateOfEveryDay()
    {
        // The name is no date format: no letter of it (the d of pdf) becomes the day.
        for (int day = 1; day <= 31; ++day) {
            // The same clock object is changed under the open window, which must ask for the time
            // at each click.
            m_desk.clock = QDateTime(QDate(2026, 12, day), QTime(11, 52), QTimeZone(9 * 3600));
            click(QStringLiteral("savePdf")); // and cancelled
            // Day 5 gives 現金計数表_20261205_1152.pdf. The underscore after %1 also keeps the digits
            // of the time from being read as part of the placeholder.
            QCOMPARE(
                QFileInfo(m_desk.suggestedPdf).fileName(),
                QStringLiteral("現金計数表_202612%1_1152.pdf").arg(day, 2, 10, QLatin1Char('0')));
        }
        // pdfTo stays empty, so each of the 31 clicks is a cancelled dialog, which must not count
        // as an error.
        QVERIFY(m_desk.errors.isEmpty());
    }

    void printOpensAPreviewOfOnePage()
    {
        typeDrawer();
        // The key press returns with the preview open, so the preview must not run an event loop
        // of its own; otherwise the lines below would wait for it to be closed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        auto* preview =
            m_window->findChild<QPrintPreviewDialog*>(QStringLiteral("countPrintPreview"));
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        auto* pages = preview->findChild<QPrintPreviewWidget*>();
        QVERIFY(pages);
        // The pages are drawn after the dialog appears, so the count is polled until it is 1.
        QTRY_COMPARE(pages->pageCount(), 1);
        // A QPointer turns null when its object is deleted. It is taken before close() because the
        // plain pointer may dangle afterwards.
        QPointer<QPrintPreviewDialog> guard = preview;
        preview->close();
        QTRY_VERIFY(!guard);
    }

    void theMainWindowsMenuOpensOneCountWindow()
    {
        // Declared before the main window that uses it, so it is destroyed after it.
        CountingDesktop desktop;
        MainWindow main(desktop);
        QVERIFY(showActive(main));
        QCOMPARE(main.menuBar()->actions().indexOf(main.infoAction()), 0);
        QCOMPARE(main.countAction()->text(), QStringLiteral("現金を数える"));
        // Shares the fake desk, the log and the settings with the window from init(), which stays
        // open; the launcher keeps track of its own window.
        CountLauncher launcher(m_desk, CountStorage{historyPath(), m_settings.get()});
        launcher.attach(main.countAction());
        QMenuBar* bar = main.menuBar();
        // The action sits directly in the menu bar, so a click in the middle of its area triggers
        // it without opening a menu.
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(main.countAction()).center());
        QPointer<CountWindow> opened = launcher.window();
        QVERIFY(opened);
        QVERIFY(QTest::qWaitForWindowExposed(opened));
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(main.countAction()).center());
        // The second click must find the window already open and not make another.
        QCOMPARE(launcher.window(), opened.data());
        opened->close();
        // Deletion on close comes through the event loop, so it is waited for.
        QTRY_VERIFY(!opened); // deleted on close
    }
};

} // namespace tallivo::test

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it; without that include the meta-object code would be missing at link time.
TALLIVO_GUI_TEST_MAIN(tallivo::test::CountWindowTest)
#include "count_window_test.moc"
