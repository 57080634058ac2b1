#pragma once

// What the sheet asks the user, behind one small interface: the window tests
// answer for the user, the program shows the real dialogs.

#include "core/cash_rule.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tallivo {

namespace print {
class PrintDesk;
}

enum class UnsavedAnswer { Save, Discard, Cancel };
enum class RecoveryAnswer { Restore, Discard, Later };
enum class FileKind { Payroll, PayrollShiftJis, KinshuTable };

// Columns counted from 1, as the payroll reader counts them.
struct ColumnChoice {
    std::vector<int> nameColumns;
    int amountColumn = 0;

    friend bool operator==(const ColumnChoice&, const ColumnChoice&) = default;
};

struct ColumnQuestion {
    QString source; // the file's name, or 貼り付け
    int fieldCount = 0;
    std::vector<std::string> headerCells; // empty without a header
    std::vector<std::vector<std::string>> preview;
    ColumnChoice proposed;
};

struct BadLine {
    long line = 0;
    QString text;
    QString reason;
    // Where it is as the file counts: "12" for a text file's line, "[1月] D14"
    // for a workbook's cell; empty: the line.
    QString place = {};
    bool totalLine = false; // a total line: no person, left out when the rest opens
};

// A copy the autosave kept of a sheet whose program ended without closing it.
struct RecoveredSheet {
    QString id;
    QString dataPath;
    QString originalPath; // empty for a sheet never saved
    QString sourcePath;   // the copy of the file it was read from; empty: none
    QDateTime savedAt;
    int rowCount = 0;
    // The default rule for a copy whose data does not say: its 2,000 yen switch.
    CashRule defaultRule;
};

class SheetPrompts {
public:
    virtual ~SheetPrompts() = default;

    virtual UnsavedAnswer askUnsaved(QWidget* parent, const QString& documentName) = 0;
    // Empty: the user cancelled.
    virtual QString fileToOpen(QWidget* parent, const QString& folder) = 0;
    virtual QString fileToSave(QWidget* parent, const QString& suggested, FileKind kind) = 0;
    virtual std::optional<ColumnChoice> chooseColumns(QWidget* parent,
                                                      const ColumnQuestion& question) = 0;
    // True: open the file without the lines that could not be read.
    virtual bool openWithoutBadLines(QWidget* parent, const QString& fileName,
                                     const std::vector<BadLine>& lines, long rowsRead) = 0;
    virtual RecoveryAnswer offerRecovery(QWidget* parent,
                                         const std::vector<RecoveredSheet>& sheets) = 0;
    virtual void tellError(QWidget* parent, const QString& text) = 0;
    // The file cannot be saved over as it is (`text` says why): true, save it
    // under another name instead. None asked: false.
    virtual bool offerSaveAs(QWidget* parent, const QString& text)
    {
        tellError(parent, text);
        return false;
    }
    // A fee profile to use for the bank order; empty: the user cancelled.
    virtual QString feeProfileToOpen(QWidget* parent, const QString& current) = 0;
    // What printing asks of the desktop (the PDF's name, the printer).
    virtual print::PrintDesk& printDesk() = 0;
};

// The dialogs themselves.
class SystemPrompts final : public SheetPrompts {
public:
    UnsavedAnswer askUnsaved(QWidget* parent, const QString& documentName) override;
    QString fileToOpen(QWidget* parent, const QString& folder) override;
    QString fileToSave(QWidget* parent, const QString& suggested, FileKind kind) override;
    std::optional<ColumnChoice> chooseColumns(QWidget* parent,
                                              const ColumnQuestion& question) override;
    bool openWithoutBadLines(QWidget* parent, const QString& fileName,
                             const std::vector<BadLine>& lines, long rowsRead) override;
    RecoveryAnswer offerRecovery(QWidget* parent,
                                 const std::vector<RecoveredSheet>& sheets) override;
    void tellError(QWidget* parent, const QString& text) override;
    bool offerSaveAs(QWidget* parent, const QString& text) override;
    QString feeProfileToOpen(QWidget* parent, const QString& current) override;
    print::PrintDesk& printDesk() override;
};

} // namespace tallivo
