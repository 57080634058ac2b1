#pragma once

// The payroll sheet as its tests meet it: a window with a scripted user
// behind its prompts, in data and settings folders of the test's own, driven
// with keys and clicks where a person's keys and clicks go.

#include "batch/payroll_file.h"
#include "print/print_preview.h"
#include "sheet/bank_panel.h"
#include "sheet/sheet_columns.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_prompts.h"
#include "sheet/sheet_view.h"
#include "sheet/sheet_window.h"
#include "tests/support/test_desktop.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

namespace tallivo::batch {

// What QCOMPARE prints for a list of rows.
inline char* toString(const std::vector<PayrollEntry>& entries)
{
    QString text;
    for (const PayrollEntry& e : entries)
        text += QStringLiteral("[%1 %2]").arg(QString::fromStdString(e.name)).arg(e.amount);
    return qstrdup(text.toUtf8().constData());
}

} // namespace tallivo::batch

namespace tallivo::test {

// Windows finds the user's folders without asking the environment; Qt's test
// mode keeps them apart from the real ones there instead.
inline void keepWindowsFoldersApart()
{
#ifdef _WIN32
    QStandardPaths::setTestModeEnabled(true);
#endif
}

// Points the user's data and settings folders into a temporary folder before
// anything reads them, so a test never touches the real ones.
class IsolatedFolders {
public:
    IsolatedFolders()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        keepWindowsFoldersApart();
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Answers the printing layer's questions for the user.
class ScriptedPrintDesk final : public print::PrintDesk {
public:
    QString pdfAnswer; // the file chosen, empty for cancel
    QString printTo;   // the printer's output (a PDF), empty for cancel
    QStringList suggested;
    QStringList errors;

    QString pdfPath(QWidget*, const QString& suggestedPath) override
    {
        suggested << suggestedPath;
        return pdfAnswer;
    }
    bool choosePrinter(QWidget*, QPrinter& printer) override
    {
        if (printTo.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printTo);
        return true;
    }
    void showError(QWidget*, const QString& message) override { errors << message; }
};

// Answers for the user and remembers what was asked.
class ScriptedPrompts final : public SheetPrompts {
public:
    QString feeProfile;
    int feeProfileAsked = 0;
    ScriptedPrintDesk desk;
    std::deque<UnsavedAnswer> unsavedAnswers;
    QStringList unsavedAsked;
    QString openPath;
    QString savePath;
    std::vector<FileKind> saveKinds;
    std::optional<ColumnChoice> columns;
    std::vector<ColumnQuestion> columnQuestions;
    bool openWithoutBad = false;
    std::vector<std::vector<BadLine>> badLineQuestions;
    RecoveryAnswer recovery = RecoveryAnswer::Later;
    // What offerSaveAs answers, and what it was told.
    bool saveAsInstead = false;
    QStringList saveAsOffers;
    std::vector<std::vector<RecoveredSheet>> recoveryOffers;
    QStringList errors;

    UnsavedAnswer askUnsaved(QWidget*, const QString& documentName) override
    {
        unsavedAsked << documentName;
        if (unsavedAnswers.empty())
            return UnsavedAnswer::Cancel;
        const UnsavedAnswer answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }
    QString fileToOpen(QWidget*, const QString&) override { return openPath; }
    QString fileToSave(QWidget*, const QString&, FileKind kind) override
    {
        saveKinds.push_back(kind);
        return savePath;
    }
    std::optional<ColumnChoice> chooseColumns(QWidget*, const ColumnQuestion& question) override
    {
        columnQuestions.push_back(question);
        return columns;
    }
    bool openWithoutBadLines(QWidget*, const QString&, const std::vector<BadLine>& lines,
                             long) override
    {
        badLineQuestions.push_back(lines);
        return openWithoutBad;
    }
    RecoveryAnswer offerRecovery(QWidget*, const std::vector<RecoveredSheet>& sheets) override
    {
        recoveryOffers.push_back(sheets);
        return recovery;
    }
    void tellError(QWidget*, const QString& text) override { errors << text; }
    bool offerSaveAs(QWidget*, const QString& text) override
    {
        saveAsOffers << text;
        return saveAsInstead;
    }
    QString feeProfileToOpen(QWidget*, const QString&) override
    {
        ++feeProfileAsked;
        return feeProfile;
    }
    print::PrintDesk& printDesk() override { return desk; }
};

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A payroll file of two million rows (28 MB): long enough to be seen being read.
inline bool writeLongPayrollFile(const QString& path)
{
    QByteArray bytes("氏名,支給額\n");
    const QByteArray row("名前,123456\n");
    bytes.reserve(row.size() * 2'000'000 + 32);
    for (int i = 0; i < 2'000'000; ++i)
        bytes += row;
    return writeBytes(path, bytes);
}

// The columns where the sheet's own table puts them.
inline const int kName = columnOf(ColumnKind::Name);
inline const int kAmount = columnOf(ColumnKind::Amount);
inline const int kRule = columnOf(ColumnKind::Rule);
inline const int kPieces = columnOf(ColumnKind::Pieces);
inline int countColumn(int slot)
{
    return columnOf(ColumnKind::Count, slot);
}

// The totals the core gives for the rows, afresh.
inline WideTally tallyOf(const batch::PayrollList& list)
{
    WideTally tally;
    for (int i = 0; i < list.size(); ++i)
        tally.add(breakDownAmount(list.amount(i), list.defaultRule().allows(kNisenSlot)));
    return tally;
}

class SheetFixture {
public:
    explicit SheetFixture(ScriptedPrompts& prompts,
                          std::chrono::milliseconds idle = Autosave::kDefaultIdle)
        : window(prompts, idle)
    {
    }

    SheetWindow window;

    bool show() { return showActive(window); }
    SheetView* table() const { return window.table(); }
    const SheetModel& model() const { return *static_cast<SheetModel*>(table()->model()); }
    const batch::PayrollList& list() const { return window.list(); }
    QString status() const { return window.statusBar()->currentMessage(); }

    // The total row as shown: one text per column.
    QStringList totalRow() const
    {
        QStringList texts;
        const QAbstractItemModel* totals = table()->totalsView()->model();
        for (int c = 0; c < totals->columnCount(); ++c)
            texts << totals->index(0, c).data().toString();
        return texts;
    }
    // The total row the core's tally of all rows gives.
    QStringList expectedTotalRow() const
    {
        const WideTally tally = tallyOf(list());
        std::int64_t transfers = 0;
        int people = 0; // an empty row is no person
        for (const batch::PayrollEntry& e : list().entries(0, list().size())) {
            transfers += e.transfer;
            people += !e.name.empty() || e.amount != 0 || e.transfer != 0 ||
                      e.way != batch::PaymentWay::Unsaid;
        }
        QStringList texts{QString(),
                          QStringLiteral("合計（%1 人）").arg(people),
                          groupedFigure(tally.totalAmount()),
                          groupedFigure(transfers),
                          QString(),
                          QString(),
                          QString()};
        for (int slot = 0; slot < kSlotCount; ++slot)
            texts << groupedFigure(tally.count(slot));
        texts << groupedFigure(tally.totalCount());
        // The file's other columns, after the sheet's, have no total.
        while (texts.size() < table()->totalsView()->model()->columnCount())
            texts << QString();
        return texts;
    }

    // Clicks a cell where the user sees it: the frozen columns lie over the body.
    void click(int row, int column) const
    {
        QTableView* view = column < kFrozenColumnCount ? table()->frozenView() : table();
        view->scrollTo(view->model()->index(row, column));
        const QRect rect = view->visualRect(view->model()->index(row, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // A click on a column's title, where the user sees it: the first columns'
    // titles lie over the body's.
    void clickHeader(int column) const
    {
        QTableView* view = column < kFrozenColumnCount ? table()->frozenView() : table();
        QHeaderView* header = view->horizontalHeader();
        view->scrollTo(view->model()->index(0, column));
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Keys go where the keyboard goes: to the widget with the focus. Japanese
    // text comes as an input method commits it.
    static void keys(const QString& text)
    {
        for (qsizetype i = 0; i < text.size();) {
            qsizetype end = i + 1;
            const bool ascii = text[i].unicode() < 0x80;
            while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
                ++end;
            const QString run = text.mid(i, end - i);
            if (ascii) {
                for (const QChar c : run)
                    QTest::keyClicks(QApplication::focusWidget(), QString(c));
            } else {
                QInputMethodEvent event;
                event.setCommitString(run);
                QApplication::sendEvent(QApplication::focusWidget(), &event);
            }
            i = end;
        }
    }
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        // The delegate commits an edit on Enter a moment later.
        QCoreApplication::processEvents();
    }
    // Types into a cell as a person does: select it, type, Enter.
    void typeInto(int row, int column, const QString& text) const
    {
        click(row, column);
        keys(text);
        key(Qt::Key_Return);
    }
    // Fills the sheet the way a user does, row after row from the first.
    void typeRows(const std::vector<batch::PayrollEntry>& rows) const
    {
        click(0, kName);
        for (const batch::PayrollEntry& row : rows) {
            keys(QString::fromStdString(row.name));
            key(Qt::Key_Tab);
            keys(QString::number(row.amount));
            key(Qt::Key_Return);
            // Enter went down the amount column: back to the name.
            key(Qt::Key_Left);
        }
    }
    QString cell(int row, int column) const { return model().index(row, column).data().toString(); }
    // The rows' names, amounts and rules (their records, 社員番号 and 所属 left out).
    std::vector<batch::PayrollEntry> entries() const
    {
        std::vector<batch::PayrollEntry> out = list().entries(0, list().size());
        for (batch::PayrollEntry& entry : out) {
            entry.record = 0;
            entry.id.clear();
            entry.department.clear();
        }
        return out;
    }
};

// What every sheet test case holds: folders of its own, the scripted user
// behind the prompts, and a fresh window for each test function.
class SheetTestCase : public QObject {
protected:
    IsolatedFolders m_folders;
    ScriptedPrompts m_prompts;
    std::unique_ptr<SheetFixture> m_sheet;

    SheetFixture& sheet() { return *m_sheet; }
    // One of the window's actions, by its object name.
    QAction* action(const char* name) const
    {
        return m_sheet->window.findChild<QAction*>(QString::fromLatin1(name));
    }

    // A new window for the next test, with the prompts' answers reset; false
    // if it never became the active window.
    bool openSheet(std::chrono::milliseconds idle = Autosave::kDefaultIdle)
    {
        m_prompts = {};
        m_sheet = std::make_unique<SheetFixture>(m_prompts, idle);
        return m_sheet->show();
    }
    // Whatever the test left unsaved is given up, and its autosave with it.
    void closeSheet()
    {
        if (!m_sheet)
            return;
        m_prompts.unsavedAnswers.assign(8, UnsavedAnswer::Discard);
        m_sheet->window.close();
        m_sheet.reset();
    }
};

} // namespace tallivo::test
