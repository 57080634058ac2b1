/*
 * Puts each of the sheet's questions to the user in a modal dialog and turns the result into a
 * plain value. Each dialog is built on the stack or run by a static QFileDialog call, so a method
 * returns only once the user has answered, and no answer is kept between calls. Dismissing a
 * dialog gives the answer that does nothing: an empty path, no value, false, Cancel or Later. The
 * one lasting object is the print desk, which is created on first use and shared.
 */
#include "sheet/sheet_prompts.h"

#include "print/print_preview.h"
#include "sheet/sheet_dialogs.h"
#include "ui/toolkit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace tallivo {

// With custom buttons the return value of exec() does not identify the choice, so the answer is
// read from clickedButton(). Whatever is neither save nor discard falls through to Cancel, so
// changes are given up only on an explicit click.
UnsavedAnswer SystemPrompts::askUnsaved(QWidget* parent, const QString& documentName)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tallivo 一括計算"),
                    QStringLiteral("「%1」への変更を保存しますか？").arg(documentName),
                    QMessageBox::NoButton, parent);
    box.setFont(withFallback(box.font())); // the document's name may be anything
    box.setInformativeText(QStringLiteral("保存しないと、変更は失われます。"));
    QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("保存しない(&N)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape and the window's close button then count as a click on cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return UnsavedAnswer::Save;
    if (box.clickedButton() == discard)
        return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

QString SystemPrompts::fileToOpen(QWidget* parent, const QString& folder)
{
    // The first filter is the one preselected, so it takes in the text formats and the workbook
    // together.
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("給与一覧を開く"), folder,
        QStringLiteral("給与一覧 (*.csv *.tsv *.txt *.xlsx);;Excel ブック (*.xlsx);;"
                       "CSV・TSV ファイル (*.csv *.tsv *.txt);;すべてのファイル (*)"));
}

QString SystemPrompts::feeProfileToOpen(QWidget* parent, const QString& current)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("手数料表を選ぶ"), current,
                                        QStringLiteral("手数料表 (*.txt);;すべてのファイル (*)"));
}

print::PrintDesk& SystemPrompts::printDesk()
{
    // Built at the first call and kept until the program ends, so the returned reference outlives
    // this object and is the same desk for every caller.
    static print::SystemPrintDesk desk;
    return desk;
}

QString SystemPrompts::fileToSave(QWidget* parent, const QString& suggested, FileKind kind)
{
    QString title;
    switch (kind) {
    case FileKind::Payroll:
        title = QStringLiteral("名前を付けて保存");
        break;
    case FileKind::PayrollShiftJis:
        title = QStringLiteral("Shift_JIS で保存");
        break;
    case FileKind::KinshuTable:
        title = QStringLiteral("金種表を書き出す");
        break;
    }
    const QString csv = QStringLiteral("CSV ファイル (*.csv)");
    const QString workbook = QStringLiteral("Excel ブック (*.xlsx)");
    // Goes in as the filter to preselect and comes back as the one the user left selected. The
    // suffix is compared without regard to case: "list.XLSX" starts on the workbook filter,
    // "list.csv" or a bare "list" on CSV.
    QString chosen =
        QFileInfo(suggested).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0
            ? workbook
            : csv;
    QString path = QFileDialog::getSaveFileName(
        parent, title, suggested,
        kind == FileKind::PayrollShiftJis ? csv : csv + QStringLiteral(";;") + workbook, &chosen);
    // A name typed without a suffix is of the kind chosen.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty() && chosen == workbook)
        path += QStringLiteral(".xlsx");
    // "list" under the workbook filter has become "list.xlsx", while "list.csv" keeps its suffix
    // whichever filter is chosen. A cancelled dialog's empty path stays empty, because the suffix
    // step tests for it first; otherwise it would turn into a file named ".xlsx".
    return path;
}

std::optional<ColumnChoice> SystemPrompts::chooseColumns(QWidget* parent,
                                                         const ColumnQuestion& question)
{
    ColumnDialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog still exists; it is destroyed on return.
    return dialog.choice();
}

bool SystemPrompts::openWithoutBadLines(QWidget* parent, const QString& fileName,
                                        const std::vector<BadLine>& lines, long rowsRead)
{
    BadLinesDialog dialog(fileName, lines, rowsRead, parent);
    return dialog.exec() == QDialog::Accepted;
}

// One question covers the whole list: the single answer applies to every sheet in it.
RecoveryAnswer SystemPrompts::offerRecovery(QWidget* parent,
                                            const std::vector<RecoveredSheet>& sheets)
{
    QStringList items;
    // Fixed rather than the system's locale, so the time reads the same everywhere: 5 March, 09:07
    // is shown as 3月5日 9:07.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const RecoveredSheet& sheet : sheets) {
        const QString name = sheet.originalPath.isEmpty()
                                 ? QStringLiteral("無題")
                                 : QFileInfo(sheet.originalPath).fileName();
        items << QStringLiteral("・%1（%2 行、%3 の時点）")
                     .arg(name)
                     .arg(sheet.rowCount)
                     .arg(japanese.toString(sheet.savedAt, QStringLiteral("M月d日 H:mm")));
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("一括計算の復元"),
                    QStringLiteral("前回、一括計算が保存されないまま終わりました。"
                                   "自動保存した内容が残っています。"),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("recoveryOffer"));
    box.setInformativeText(items.join(QLatin1Char('\n')) + QStringLiteral("\n\n復元しますか？"));
    QPushButton* restore = box.addButton(QStringLiteral("復元する(&R)"), QMessageBox::AcceptRole);
    QPushButton* discard =
        box.addButton(QStringLiteral("破棄する(&D)"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("あとで"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    // Escape must not lead to discard: closing the box unanswered puts the decision off.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == restore)
        return RecoveryAnswer::Restore;
    if (box.clickedButton() == discard)
        return RecoveryAnswer::Discard;
    return RecoveryAnswer::Later;
}

void SystemPrompts::tellError(QWidget* parent, const QString& text)
{
    // The message may show a character no Japanese face holds (a name
    // Shift_JIS cannot write): another face draws it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tallivo 一括計算"), text, QMessageBox::Ok,
                    parent);
    box.setFont(withFallback(box.font()));
    box.exec();
}

bool SystemPrompts::offerSaveAs(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tallivo 一括計算"), text,
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("元のファイルには何も書いていません。"));
    QPushButton* saveAs =
        box.addButton(QStringLiteral("名前を付けて保存(&A)…"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(saveAs);
    box.setEscapeButton(cancel);
    box.exec();
    // True only for a click on the save button; cancel, Escape and closing the box all give false.
    return box.clickedButton() == saveAs;
}

} // namespace tallivo
