#pragma once

// The sheet's files: opening a payroll file (on the worker thread, asking for
// its columns and its bad lines), restoring what the autosave kept, saving
// in UTF-8 or Shift_JIS, exporting the 金種表, and the recent files; where a
// file is suggested and which suffix a name typed without one gets.

#include "batch/payroll_file.h"
#include "sheet/sheet_model.h"
#include "sheet/sheet_prompts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QMenu;
class QMimeData;
class QUndoStack;

namespace tallivo {

class Autosave;
class SheetView;

// A new sheet, or a file that does not say: the 2,000 yen switch as last set.
CashRule rememberedDefaultRule();
SheetSettings newSheetSettings();

// A name the user typed without a suffix gets `suffix` (".csv").
QString withSuffix(QString path, const QString& suffix);

// The file a drag brings that the sheet opens: the first local file (a
// payroll list, a workbook; what it is is told by reading it); empty when
// the drag holds none.
QString droppedFile(const QMimeData* data);

class SheetFiles : public QObject {
    Q_OBJECT

public:
    // `window` is the dialogs' parent and the one whose title says when the
    // sheet is changed; the rest are the sheet's own parts.
    SheetFiles(QWidget& window, SheetModel& model, SheetView& table, QUndoStack& undo,
               Autosave& autosave, SheetPrompts& prompts);

    // The sheet's file; empty for a sheet never saved.
    QString path() const { return m_path; }
    QString documentName() const;
    // A file is being read: nothing else may open or close the sheet.
    bool isBusy() const { return m_busy; }
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay = delay; }

    // The sheet is now this file (empty: none); it goes to the recent files.
    void setFile(const QString& path);
    // A path beside the sheet's file, named after it: `tail` replaces its
    // suffix ("_金種表.pdf"); in the home folder for a sheet never saved.
    QString besideFile(const QString& tail) const;

    // Asks for a file in the last folder and opens it.
    void chooseAndOpen(bool askColumns);
    // Opens the file into the sheet, replacing its rows; false, and the sheet
    // as it was, when it cannot be read or the user cancels. A workbook opens
    // at its sheet `worksheet` names, or its first visible one.
    bool open(const QString& path, bool askColumns, const QString& worksheet = {});
    // The open workbook's worksheets the user may choose among, and the one
    // shown; none for a text file.
    const QStringList& worksheets() const { return m_worksheets; }
    const QString& worksheet() const { return m_worksheet; }
    bool restore(const RecoveredSheet& sheet);
    // Over the sheet's file, as it was: its columns, encoding and lines
    // (batch::sourcePayrollFile); a sheet of its own in UTF-8.
    bool save();
    // In the sheet's file's form (AsSource), or as asked; a name ending in
    // .xlsx gets a workbook.
    bool saveAs(batch::SaveEncoding encoding = batch::SaveEncoding::AsSource);
    bool saveShiftJis();
    bool exportKinshuTable();

    // The recent files, newest first, each opening through recentFileChosen.
    void fillRecentMenu(QMenu& menu);

signals:
    void pathChanged(const QString& path);
    void worksheetsChanged(const QStringList& names, const QString& current);
    void recentFileChosen(const QString& path);
    // For the status bar.
    void told(const QString& message);

private:
    bool writeTo(const QString& path, const QByteArray& bytes);
    // As CSV in `encoding`, or as a workbook when the name ends in .xlsx.
    // `overFile`: the sheet's own file, which a write that would lose what
    // the user typed leaves for a save under another name.
    bool savePayroll(const QString& path, batch::SaveEncoding encoding, bool overFile);
    void setWorksheets(QStringList names, const QString& current);
    void addRecentFile(const QString& path);
    // The file the user chose to save to, with `.csv` when typed without a
    // suffix; empty: cancelled.
    QString askSavePath(const QString& suggested, FileKind kind);

    QWidget& m_window;
    SheetModel& m_model;
    SheetView& m_table;
    QUndoStack& m_undo;
    Autosave& m_autosave;
    SheetPrompts& m_prompts;
    QString m_path;
    // The file at m_path is one the sheet wrote whole from a source it does
    // not hold the bytes of (a workbook's sheet saved under another name):
    // 上書き保存 writes it so again, in the same encoding, never over the
    // source itself.
    std::optional<batch::SaveEncoding> m_wroteWhole;
    QStringList m_worksheets;
    QString m_worksheet;
    bool m_busy = false;
    std::chrono::milliseconds m_progressDelay{400};
};

} // namespace tallivo
