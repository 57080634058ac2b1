#include "sheet/sheet_files.h"

#include "batch/byte_source.h"
#include "batch/file_io.h"
#include "batch/kinshu_workbook.h"
#include "batch/payroll_file.h"
#include "batch/text_encoding.h"
#include "sheet/autosave.h"
#include "sheet/open_job.h"
#include "sheet/sheet_view.h"
#include "ui/settings.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUndoStack>

namespace tallivo {
namespace {

constexpr int kRecentFileCount = 8;

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

CashRule rememberedDefaultRule()
{
    return CashRule::fromNisenSwitch(readSetting(settings::kSheetNisen).toBool());
}

batch::CashPartRule rememberedCashPart()
{
    const std::optional<batch::CashPartRule> rule =
        batch::readCashPartRule(toStdString(readSetting(settings::kSheetCashPart).toString()));
    // Only the rules that need no column of the file are the sheet's.
    return rule && rule->kind != batch::CashPartRule::Kind::TransferColumn ? *rule
                                                                           : batch::CashPartRule{};
}

SheetSettings newSheetSettings()
{
    return {rememberedDefaultRule(), std::nullopt, rememberedCashPart()};
}

QString withSuffix(QString path, const QString& suffix)
{
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

SheetFiles::SheetFiles(QWidget& window, SheetModel& model, SheetView& table, QUndoStack& undo,
                       Autosave& autosave, SheetPrompts& prompts)
    : m_window(window), m_model(model), m_table(table), m_undo(undo), m_autosave(autosave),
      m_prompts(prompts)
{
}

QString SheetFiles::documentName() const
{
    return m_path.isEmpty() ? QStringLiteral("無題") : QFileInfo(m_path).fileName();
}

void SheetFiles::setFile(const QString& path)
{
    m_path = path;
    m_autosave.setOriginalPath(path);
    emit pathChanged(path);
    if (!path.isEmpty())
        addRecentFile(path);
}

QString SheetFiles::besideFile(const QString& tail) const
{
    const QFileInfo info(m_path.isEmpty() ? QDir::home().filePath(QStringLiteral("給与一覧.csv"))
                                          : m_path);
    return info.dir().filePath(info.completeBaseName() + tail);
}

// Opening

void SheetFiles::chooseAndOpen(bool askColumns)
{
    const QString folder = m_path.isEmpty() ? readSetting(settings::kSheetFolder).toString()
                                            : QFileInfo(m_path).absolutePath();
    const QString path = m_prompts.fileToOpen(&m_window, folder);
    if (!path.isEmpty())
        open(path, askColumns);
}

bool SheetFiles::open(const QString& path, bool askColumns)
{
    const QString name = QFileInfo(path).fileName();
    const Result<batch::File> input = batch::openForReading(toStdString(path));
    if (!input) {
        m_prompts.tellError(
            &m_window,
            QStringLiteral("「%1」を開けません：%2").arg(name, toQString(input.error().reason)));
        return false;
    }
    OpenRequest request;
    request.name = name;
    request.alwaysAskColumns = askColumns;
    request.progressDelay = m_progressDelay;
    request.cashPart = m_model.settings().cashPart;
    // The last columns chosen: the amount's first, then the names'.
    const QStringList last = readSetting(settings::kSheetColumns).toStringList();
    if (!last.isEmpty()) {
        ColumnChoice choice;
        choice.amountColumn = last.front().toInt();
        for (qsizetype i = 1; i < last.size(); ++i)
            choice.nameColumns.push_back(last[i].toInt());
        request.lastChoice = choice;
    }
    m_busy = true;
    batch::FileBytes bytes(input->get());
    OpenOutcome outcome = readPayrollInput(&m_window, bytes, request, m_prompts);
    m_busy = false;

    if (outcome.chosen) {
        QStringList remembered{QString::number(outcome.chosen->amountColumn)};
        for (int column : outcome.chosen->nameColumns)
            remembered << QString::number(column);
        writeSetting(settings::kSheetColumns, remembered);
    }
    switch (outcome.status) {
    case OpenOutcome::Status::Failed:
        m_prompts.tellError(&m_window, outcome.error);
        return false;
    case OpenOutcome::Status::Cancelled:
        emit told(QStringLiteral("「%1」を開くのをやめました。").arg(name));
        return false;
    case OpenOutcome::Status::Opened:
        break;
    }
    m_model.load(outcome.entries, {outcome.defaultRule.value_or(rememberedDefaultRule()),
                                   outcome.stock, request.cashPart});
    m_undo.clear();
    m_autosave.discard();
    setFile(path);
    writeSetting(settings::kSheetFolder, QFileInfo(path).absolutePath());
    QString message =
        QStringLiteral("「%1」を開きました（%2 人）。").arg(name).arg(outcome.entries.size());
    if (outcome.skippedLines > 0)
        message +=
            QStringLiteral("表題や合計の %1 行は読み飛ばしました。").arg(outcome.skippedLines);
    // Which rows were taken as cash, and why.
    if (!outcome.paymentNote.isEmpty())
        message += outcome.paymentNote + QStringLiteral("。") +
                   toQString(batch::describePaymentTally(m_model.payments())) +
                   QStringLiteral("。");
    emit told(message);
    if (m_model.rowCount() > 0)
        m_table.setCurrentIndex(m_model.index(0, columnOf(ColumnKind::Amount)));
    return true;
}

bool SheetFiles::restore(const RecoveredSheet& sheet)
{
    const Result<batch::File> input = batch::openForReading(toStdString(sheet.dataPath));
    if (!input)
        return false;
    OpenRequest request;
    request.name = QStringLiteral("自動保存");
    request.quiet = true;
    request.ownList = true;
    batch::FileBytes bytes(input->get());
    const OpenOutcome outcome = readPayrollInput(&m_window, bytes, request, m_prompts);
    if (outcome.status != OpenOutcome::Status::Opened) {
        m_prompts.tellError(&m_window, QStringLiteral("自動保存した内容を読めませんでした。"));
        return false;
    }
    m_model.load(outcome.entries, {outcome.defaultRule.value_or(sheet.defaultRule), outcome.stock,
                                   m_model.settings().cashPart});
    m_undo.clear();
    m_path = sheet.originalPath;
    emit pathChanged(m_path);
    // Not saved yet: the title says so, and the copy stays until it is.
    m_undo.resetClean();
    m_window.setWindowModified(true);
    m_autosave.adopt(sheet);
    emit told(QStringLiteral("自動保存した内容を復元しました（%1 人）。保存するまで残ります。")
                  .arg(outcome.entries.size()));
    return true;
}

// Saving

bool SheetFiles::writeTo(const QString& path, const QByteArray& bytes)
{
    // The old file stays as it was until the new one is complete.
    const QString name = QFileInfo(path).fileName();
    if (const Result<void> written = writeWhole(path, bytes); !written) {
        m_prompts.tellError(
            &m_window,
            QStringLiteral("「%1」を保存できませんでした：%2。元のファイルはそのままです。")
                .arg(name, toQString(written.error().reason)));
        return false;
    }
    return true;
}

bool SheetFiles::savePayroll(const QString& path, batch::FileEncoding encoding)
{
    const batch::EncodedFile file = batch::payrollFile(m_model.list(), encoding);
    if (!file.ok()) {
        const batch::PayrollListRow& row = m_model.list().row(file.unencodableRow);
        m_prompts.tellError(
            &m_window, QStringLiteral("%1 行目の氏名「%2」の文字%3は Shift_JIS では書けません。"
                                      "何も保存していません。")
                           .arg(file.unencodableRow + 1)
                           .arg(toQString(row.name),
                                toQString(batch::describeCharacter(file.unencodableCharacter))));
        m_table.setCurrentIndex(m_model.index(file.unencodableRow, columnOf(ColumnKind::Name)));
        return false;
    }
    if (!writeTo(path, bytesOf(file.bytes)))
        return false;
    m_undo.setClean();
    m_autosave.discard();
    setFile(path);
    emit told(QStringLiteral("「%1」に保存しました。").arg(documentName()));
    return true;
}

QString SheetFiles::askSavePath(const QString& suggested, FileKind kind)
{
    return withSuffix(m_prompts.fileToSave(&m_window, suggested, kind), QStringLiteral(".csv"));
}

bool SheetFiles::save()
{
    if (m_path.isEmpty())
        return saveAs();
    return savePayroll(m_path, batch::FileEncoding::Utf8Bom);
}

bool SheetFiles::saveAs()
{
    const QString path = askSavePath(m_path.isEmpty() ? besideFile(QStringLiteral(".csv")) : m_path,
                                     FileKind::Payroll);
    if (path.isEmpty())
        return false;
    return savePayroll(path, batch::FileEncoding::Utf8Bom);
}

bool SheetFiles::saveShiftJis()
{
    const QString path =
        askSavePath(besideFile(QStringLiteral("_sjis.csv")), FileKind::PayrollShiftJis);
    if (path.isEmpty())
        return false;
    return savePayroll(path, batch::FileEncoding::Cp932);
}

bool SheetFiles::exportKinshuTable()
{
    const QString path =
        askSavePath(besideFile(QStringLiteral("_金種表.csv")), FileKind::KinshuTable);
    if (path.isEmpty())
        return false;
    m_model.finishServing();
    const Result<std::string> bytes =
        QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0
            ? batch::kinshuTableWorkbook(m_model.list(), batch::accountName())
            : Result<std::string>(batch::kinshuTableCsv(m_model.list()));
    if (!bytes) {
        m_prompts.tellError(&m_window, QStringLiteral("金種表のブックを作れませんでした：%1")
                                           .arg(toQString(bytes.error().reason)));
        return false;
    }
    if (!writeTo(path, bytesOf(*bytes)))
        return false;
    emit told(QStringLiteral("金種表を「%1」に書き出しました。").arg(QFileInfo(path).fileName()));
    return true;
}

// The recent files

void SheetFiles::addRecentFile(const QString& path)
{
    QStringList files = readSetting(settings::kSheetRecentFiles).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    writeSetting(settings::kSheetRecentFiles, files);
}

void SheetFiles::fillRecentMenu(QMenu& menu)
{
    menu.clear();
    const QStringList files = readSetting(settings::kSheetRecentFiles).toStringList();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action =
            menu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        action->setStatusTip(path);
        connect(action, &QAction::triggered, this, [this, path] { emit recentFileChosen(path); });
    }
    if (files.isEmpty())
        menu.addAction(QStringLiteral("（なし）"))->setEnabled(false);
}

} // namespace tallivo
