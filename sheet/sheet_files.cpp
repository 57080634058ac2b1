/*
 * Opens, restores, saves and exports the payroll sheet, and keeps the sheet's path, its worksheet
 * names and the recent files in step with that. open() and restore() both read through
 * readPayrollInput() and load the model only once the reading has succeeded. save(), saveAs() and
 * saveShiftJis() settle a path and an encoding and end in savePayroll(), which builds the bytes in
 * memory, writes them and only then marks the undo stack clean and drops the autosaved copy.
 * Questions and errors go through SheetPrompts, reports of what was done through the told signal.
 */
#include "sheet/sheet_files.h"

#include "batch/byte_source.h"
#include "batch/file_io.h"
#include "batch/kinshu_workbook.h"
#include "batch/payroll_file.h"
#include "batch/text_encoding.h"
#include "batch/workbook_reader.h"
#include "batch/workbook_records.h"
#include "sheet/autosave.h"
#include "sheet/open_job.h"
#include "sheet/sheet_view.h"
#include "ui/settings.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUndoStack>
#include <QUrl>

namespace tallivo {
namespace {

constexpr int kRecentFileCount = 8;

QByteArray bytesOf(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A workbook by its first bytes, whatever its name; the stream is left at its start.
bool startsAsWorkbook(std::FILE* input)
{
    char head[8] = {};
    // A file shorter than 8 bytes gives a short read, so only the bytes got are looked at. The
    // rewind is needed because Workbook::open() is later given the same stream.
    const std::size_t got = std::fread(head, 1, sizeof head, input);
    std::rewind(input);
    return batch::fileSignature(std::string_view(head, got)) != batch::FileSignature::Other;
}

// A name the payroll list is written to as a workbook.
bool isWorkbookName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0;
}

bool sameFile(const QString& a, const QString& b)
{
    // canonicalFilePath() resolves links but is empty for a missing file, so two different missing
    // files would compare equal; hence it is used only when both exist.
    const QFileInfo first(a), second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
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

// Adds the suffix only where there is none: 給与 becomes 給与.csv, while 給与.xlsx stays as it is. An
// empty path, which callers take as a cancelled dialog, stays empty.
QString withSuffix(QString path, const QString& suffix)
{
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

// Takes the first dropped URL that is a local file; folders, web addresses and further files are
// passed over, and an empty string means nothing fits.
QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    }
    return {};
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

// Ties the sheet to a path after an open or a save. m_wroteWhole and the worksheet names belong to
// the former file and are cleared, so callers that need them set them after this call.
void SheetFiles::setFile(const QString& path)
{
    m_path = path;
    m_wroteWhole.reset();
    setWorksheets({}, {});
    m_autosave.setOriginalPath(path);
    emit pathChanged(path);
    if (!path.isEmpty())
        addRecentFile(path);
}

// Makes a name in the file's folder from its base name and `tail`: for a.b.csv and _sjis.csv it
// gives a.b_sjis.csv, as only the last suffix is cut. A sheet without a file uses 給与一覧 in the home
// folder.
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

void SheetFiles::setWorksheets(QStringList names, const QString& current)
{
    if (names == m_worksheets && current == m_worksheet)
        return;
    m_worksheets = std::move(names);
    m_worksheet = current;
    emit worksheetsChanged(m_worksheets, m_worksheet);
}

// Returns false and leaves the present rows, undo history and path as they are when the file
// cannot be opened or read, or the user cancels. On success the old rows are replaced without a
// question here about unsaved edits, so the caller has to settle those first.
bool SheetFiles::open(const QString& path, bool askColumns, const QString& worksheet)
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
    request.defaultRule = rememberedDefaultRule();
    request.cashPart = m_model.settings().cashPart;
    // The last columns chosen: the amount's first, then the names'.
    const QStringList last = readSetting(settings::kSheetColumns).toStringList();
    // A stored list of 3, 1, 2 means the amount in column 3 and the names in 1 and 2; with nothing
    // stored, lastChoice stays unset.
    if (!last.isEmpty()) {
        ColumnChoice choice;
        choice.amountColumn = last.front().toInt();
        for (qsizetype i = 1; i < last.size(); ++i)
            choice.nameColumns.push_back(last[i].toInt());
        request.lastChoice = choice;
    }
    // A workbook is read as one of its worksheets; the others are offered
    // beside the table.
    std::unique_ptr<batch::Workbook> book;
    std::optional<batch::WorkbookRecords> sheet;
    QStringList worksheets;
    QString current;
    if (startsAsWorkbook(input->get())) {
        batch::WorkbookError error;
        book = batch::Workbook::open(input->get(), error);
        std::optional<std::size_t> index;
        // index stays empty both when the book cannot be opened and when the sheet is not found,
        // so one message from `error` serves both.
        if (book)
            index = book->findSheet(worksheet.toStdString(), error);
        if (!index) {
            m_prompts.tellError(
                &m_window,
                QStringLiteral("「%1」を開けません：%2").arg(name, toQString(error.message)));
            return false;
        }
        sheet.emplace(*book, *index);
        const std::vector<batch::WorkbookSheet>& sheets = book->sheets();
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // Hidden worksheets are not offered, except the one being read, which must appear as
            // the current one.
            if (sheets[i].worksheet && (!sheets[i].hidden || i == *index))
                worksheets << toQString(sheets[i].name);
        }
        current = toQString(sheet->sheetName());
        request.name = QStringLiteral("%1 [%2]").arg(name, current);
    }
    m_busy = true;
    OpenInput toRead{nullptr, path, sheet ? &*sheet : nullptr};
    OpenOutcome outcome = readPayrollInput(&m_window, toRead, request, m_prompts);
    m_busy = false;

    // Done before the status is looked at, so columns the user chose are remembered even if the
    // open then fails or is cancelled.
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
    const int rows = outcome.list.size();
    m_model.load(std::move(outcome.list), request.cashPart);
    // The old commands hold row numbers of the rows just replaced and must not run on the new
    // ones.
    m_undo.clear();
    m_autosave.discard();
    setFile(path);
    QString message = QStringLiteral("「%1」を開きました（%2 人）。").arg(name).arg(rows);
    if (!current.isEmpty()) {
        setWorksheets(worksheets, current);
        message = QStringLiteral("「%1」のシート「%2」を開きました（%3 人）。")
                      .arg(name, current)
                      .arg(rows);
    }
    writeSetting(settings::kSheetFolder, QFileInfo(path).absolutePath());
    if (outcome.skippedLines > 0)
        message +=
            QStringLiteral("表題や合計の %1 行は読み飛ばしました。").arg(outcome.skippedLines);
    message += QStringLiteral("支給額: ") + toQString(batch::describeAmountColumn(outcome.shape));
    // Which rows were taken as cash, and why.
    if (!outcome.paymentNote.isEmpty())
        message += QStringLiteral("。") + outcome.paymentNote + QStringLiteral("。") +
                   toQString(batch::describePaymentTally(m_model.payments())) +
                   QStringLiteral("。");
    emit told(message);
    if (m_model.rowCount() > 0)
        m_table.setCurrentIndex(m_model.index(0, columnOf(ColumnKind::Amount)));
    return true;
}

// Brings back an autosaved sheet: the rows come from the autosaved list, while the records they
// are linked to come from the separate copy of the original file. Every failure returns before the
// model is loaded, so the present sheet stays.
bool SheetFiles::restore(const RecoveredSheet& sheet)
{
    auto failed = [&] {
        m_prompts.tellError(&m_window, QStringLiteral("自動保存した内容を読めませんでした。"));
        return false;
    };
    OpenRequest request;
    request.name = QStringLiteral("自動保存");
    request.quiet = true;
    request.ownList = true;
    request.defaultRule = sheet.defaultRule;
    request.cashPart = m_model.settings().cashPart;
    OpenInput input{nullptr, sheet.dataPath};
    OpenOutcome outcome = readPayrollInput(&m_window, input, request, m_prompts);
    if (outcome.status != OpenOutcome::Status::Opened)
        return failed();
    // A sheet read from a file: its rows go back to their records in the copy
    // of the file kept beside them, so that a save still writes that file.
    std::shared_ptr<const batch::SourceFile> original;
    if (!sheet.sourcePath.isEmpty()) {
        std::string error;
        QFile file(sheet.sourcePath);
        if (!file.open(QIODevice::ReadOnly))
            return failed();
        const QByteArray bytes = file.readAll();
        original = batch::SourceFile::deserialize(
            std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
        if (!original)
            return failed();
    }
    const batch::PayrollList& kept = outcome.list;
    std::vector<batch::PayrollEntry> entries = kept.entries(0, kept.size());
    const batch::SourceFile* copy = kept.source().get();
    const int recordColumn = copy ? copy->columnTitled(batch::kRecordTitle) : 0;
    for (int index = 0; index < kept.size(); ++index) {
        batch::PayrollEntry& entry = entries[std::size_t(index)];
        // The record number just read refers to the autosaved list's own file, so it is dropped.
        // The original's number is taken from the column titled kRecordTitle; an empty cell or a
        // number above the original's record count gives 0, no record.
        entry.record = 0;
        if (original)
            entry.fileSplit = original->pay.split;
        if (original && recordColumn > 0) {
            const std::string cell = copy->cell(kept.record(index), recordColumn);
            const unsigned long record = cell.empty() ? 0 : std::stoul(cell);
            entry.record = record <= original->recordCount() ? std::uint32_t(record) : 0;
        }
    }
    m_model.load(entries, {kept.defaultRule(), kept.stock(), m_model.settings().cashPart},
                 original);
    // clear() makes the stack clean, so it has to come before resetClean() below, which leaves it
    // with no clean state until the next save.
    m_undo.clear();
    // Set here and not through setFile(), which would also put the path into the recent files; its
    // resets of m_wroteWhole and the worksheet names are therefore repeated.
    m_path = sheet.originalPath;
    m_wroteWhole.reset();
    setWorksheets({}, {});
    emit pathChanged(m_path);
    // Not saved yet: the title says so, and the copy stays until it is.
    m_undo.resetClean();
    m_window.setWindowModified(true);
    m_autosave.adopt(sheet);
    emit told(QStringLiteral("自動保存した内容を復元しました（%1 人）。保存するまで残ります。")
                  .arg(entries.size()));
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

// Builds the whole file in memory, writes it, and only after that changes the sheet's state, so a
// false return leaves the clean state and the autosaved copy as they were. `overFile` is true when
// the target is the sheet's current file. For an .xlsx name, `encoding` plays no part in the
// bytes.
bool SheetFiles::savePayroll(const QString& path, batch::SaveEncoding encoding, bool overFile)
{
    const batch::PayrollList& list = m_model.list();
    std::string bytes;
    if (isWorkbookName(path)) {
        Result<std::string> book = batch::payrollListWorkbook(list, batch::accountName());
        if (!book) {
            m_prompts.tellError(&m_window, QStringLiteral("ブックを作れませんでした：%1。"
                                                          "何も保存していません。")
                                               .arg(toQString(book.error().reason)));
            return false;
        }
        bytes = std::move(book).value();
    } else {
        batch::EncodedFile file = batch::sourcePayrollFile(list, encoding);
        if (!file.ok()) {
            const QString into = encoding == batch::SaveEncoding::Utf8Bom
                                     ? QStringLiteral("UTF-8")
                                     : QStringLiteral("Shift_JIS (CP932)");
            QString text;
            // Three cases, from the widest: the whole file is refused, a name in a row cannot be
            // encoded, or a character elsewhere in the file's lines cannot. The row index counts
            // from 0, so the message adds 1, and the name's cell is made current.
            if (!file.refusal.empty()) {
                text = toQString(file.refusal) + QStringLiteral("。");
            } else if (file.unencodableRow >= 0) {
                text =
                    QStringLiteral("%1 行目の氏名「%2」の文字%3は %4 では書けません。")
                        .arg(file.unencodableRow + 1)
                        .arg(toQString(list.name(file.unencodableRow)),
                             toQString(batch::describeCharacter(file.unencodableCharacter)), into);
                m_table.setCurrentIndex(
                    m_model.index(file.unencodableRow, columnOf(ColumnKind::Name)));
            } else {
                text =
                    QStringLiteral("ファイルの行にある文字%1は %2 では書けません。")
                        .arg(toQString(batch::describeCharacter(file.unencodableCharacter)), into);
            }
            // An encoding the caller asked for is not swapped for another; only AsSource goes on
            // to offer UTF-8.
            if (encoding != batch::SaveEncoding::AsSource) {
                m_prompts.tellError(&m_window, text + QStringLiteral("何も保存していません。"));
                return false;
            }
            // Written as it is, the file would lose what the user typed.
            if (!m_prompts.offerSaveAs(
                    &m_window,
                    text + QStringLiteral("名前を付けて保存すると、UTF-8 で、どの列もそのまま"
                                          "保存します。")))
                return false;
            // A newly chosen name can take the UTF-8 file at once, while the sheet's current file
            // is not overwritten in another encoding and a new name is asked for. The second round
            // cannot come back here, since its encoding is no longer AsSource.
            if (!overFile)
                return savePayroll(path, batch::SaveEncoding::Utf8Bom, false);
            return saveAs(batch::SaveEncoding::Utf8Bom);
        }
        bytes = std::move(file.bytes);
    }
    if (!writeTo(path, bytesOf(bytes)))
        return false;
    m_undo.setClean();
    m_autosave.discard();
    setFile(path);
    // Must follow setFile(), which resets it. save() then writes this file whole again in the same
    // encoding.
    if (list.source() && !list.source()->faithful())
        m_wroteWhole = encoding;
    QString message = QStringLiteral("「%1」に保存しました。").arg(documentName());
    // The file's own total lines are its package's figures: kept as they
    // were, and the user told when the rows no longer add up to them.
    if (const batch::SourceFile* source = list.source().get(); source && source->passedLines > 0) {
        std::int64_t total = 0;
        for (int index = 0; index < list.size(); ++index)
            total += list.amount(index);
        if (total != source->openedTotal)
            message += QStringLiteral("ファイルの合計などの %1 行は元のままです。"
                                      "支給額を変えたので、その金額とは合いません。")
                           .arg(source->passedLines);
    }
    emit told(message);
    return true;
}

QString SheetFiles::askSavePath(const QString& suggested, FileKind kind)
{
    return withSuffix(m_prompts.fileToSave(&m_window, suggested, kind), QStringLiteral(".csv"));
}

// The order of the tests matters: after a save under a new name the list still has its unfaithful
// source, and without the m_wroteWhole test first each further save would ask for a name again.
// The last line overwrites the file in its own encoding.
bool SheetFiles::save()
{
    if (m_path.isEmpty())
        return saveAs();
    const batch::SourceFile* source = m_model.list().source().get();
    // A file the sheet wrote whole under a name of its own is written so again.
    if (m_wroteWhole)
        return savePayroll(m_path, *m_wroteWhole, true);
    if (source && !source->faithful()) {
        // Its bytes are not the file's: writing over it would change it whole.
        const QString what = source->origin() == batch::SourceFile::Origin::Workbook
                                 ? QStringLiteral("Excel ブック")
                                 : QStringLiteral("UTF-16 のテキスト");
        if (!m_prompts.offerSaveAs(&m_window,
                                   QStringLiteral("「%1」は%2なので、上書き保存では書き換えません。"
                                                  "名前を付けて保存すると、CSV か Excel ブックに、"
                                                  "どの列もそのまま保存します。")
                                       .arg(documentName(), what)))
            return false;
        return saveAs(batch::SaveEncoding::Utf8Bom);
    }
    return savePayroll(m_path, batch::SaveEncoding::AsSource, true);
}

bool SheetFiles::saveAs(batch::SaveEncoding encoding)
{
    const batch::SourceFile* source = m_model.list().source().get();
    const bool workbook = source && source->origin() == batch::SourceFile::Origin::Workbook;
    QString suggested = m_path.isEmpty() ? besideFile(QStringLiteral(".csv")) : m_path;
    // pay.xlsx is suggested as pay.csv, because these lists are not written back as the file they
    // came from.
    if (workbook || (source && !source->faithful()))
        suggested = besideFile(QStringLiteral(".csv"));
    const QString path = askSavePath(suggested, FileKind::Payroll);
    if (path.isEmpty())
        return false;
    // Never over the workbook the list came from, whose formatting, formulas
    // and other sheets a rewrite of its list would lose.
    if (workbook && sameFile(path, m_path)) {
        m_prompts.tellError(
            &m_window, QStringLiteral("「%1」は開いたブックそのものです。書式や数式、"
                                      "ほかのシートが失われるため、このブックには保存しません。"
                                      "別の名前を付けてください。")
                           .arg(QFileInfo(path).fileName()));
        return false;
    }
    // Such a list has no bytes of a text file to follow, so the encoding asked for gives way to
    // UTF-8.
    if (source && !source->faithful())
        encoding = batch::SaveEncoding::Utf8Bom;
    return savePayroll(path, encoding, false);
}

// Goes straight to savePayroll(), as saveAs() could turn the encoding into UTF-8. A character
// CP932 lacks ends in a message with nothing written; on success the new file becomes the sheet's
// own.
bool SheetFiles::saveShiftJis()
{
    const QString path =
        askSavePath(besideFile(QStringLiteral("_sjis.csv")), FileKind::PayrollShiftJis);
    if (path.isEmpty())
        return false;
    return savePayroll(path, batch::SaveEncoding::Cp932, false);
}

// Writes a table made from the sheet, not the sheet itself, so the path, the undo stack's clean
// state and the autosaved copy are left alone.
bool SheetFiles::exportKinshuTable()
{
    const QString path =
        askSavePath(besideFile(QStringLiteral("_金種表.csv")), FileKind::KinshuTable);
    if (path.isEmpty())
        return false;
    // Called before the list is read, but only once a name is chosen, so a cancelled dialog does
    // not start this work.
    m_model.finishServing();
    const Result<std::string> bytes =
        isWorkbookName(path) ? batch::kinshuTableWorkbook(m_model.list(), batch::accountName())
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
    // Removed first, so a file opened again moves to the top instead of standing there twice; a
    // ninth file pushes out the oldest.
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    writeSetting(settings::kSheetRecentFiles, files);
}

void SheetFiles::fillRecentMenu(QMenu& menu)
{
    // clear() deletes the actions the menu owns, and their connections with them, so the menu can
    // be filled again and again.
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
