#include "sheet/open_job.h"

#include "batch/byte_source.h"
#include "batch/payroll_file.h"
#include "batch/payroll_reader.h"
#include "ui/toolkit.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tallivo {
namespace {

constexpr int kProgressSteps = 1000;
constexpr std::size_t kPreviewRows = 12;
// An input this long (some 300,000 rows of CSV; a workbook counts its
// sheet's XML, some 70,000 rows) takes a while to read on any machine: its
// progress shows at once, with the window, before the first bytes are read.
// A shorter one shows it only if its read outlasts the delay.
constexpr std::uint64_t kLongInput = std::uint64_t(8) << 20;

// Windows' C library reads a file name in the ANSI code page, which holds few
// Japanese names (none on a Western system): there the name goes as UTF-16.
std::FILE* openForReading(const QString& path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"rb");
#else
    return std::fopen(QFile::encodeName(path).constData(), "rb");
#endif
}

// The whole of a file, read at once: the list keeps it.
std::shared_ptr<const std::string> readWhole(const QString& path, std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openForReading(path), &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto bytes = std::make_shared<std::string>();
    const qint64 size = QFileInfo(path).size();
    if (size > 0)
        bytes->reserve(std::size_t(size));
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes->append(buffer, got);
    if (std::ferror(file.get())) {
        error = std::strerror(errno);
        return nullptr;
    }
    return bytes;
}

// Where a bad line is, for the list of them: a text file's line ("12"), a
// workbook's cell ("[1月] D14").
QString placeText(std::string_view place)
{
    while (!place.empty() && (place.front() == ':' || place.front() == ' '))
        place.remove_prefix(1);
    return toQString(std::string(place));
}

BadLine badLineOf(const batch::ReadProblem& problem)
{
    return {problem.line, toQString(problem.text), toQString(problem.reason),
            placeText(problem.place), problem.totalLine};
}

// What one read on the worker thread gives back.
struct Reading {
    batch::ListReading read;
    std::vector<BadLine> badLines;
};

// Runs one pass of the reader on a worker thread, with the progress dialog
// over the window until it is done or cancelled.
Reading readOnWorker(QWidget* parent, OpenInput& input, batch::ReadOptions options,
                     bool inspectOnly, const QString& label, const OpenRequest& request)
{
    Reading reading;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancel{false};
    auto progress = [&](std::uint64_t bytesDone, std::uint64_t bytesTotal) {
        done.store(bytesDone, std::memory_order_relaxed);
        total.store(bytesTotal, std::memory_order_relaxed);
        return !cancel.load(std::memory_order_relaxed);
    };

    std::unique_ptr<QThread> worker(QThread::create([&] {
        batch::ReadResult& result = reading.read.result;
        if (!input.records && !input.bytes) {
            std::string error;
            input.bytes = readWhole(input.path, error);
            if (!input.bytes) {
                result.status = batch::ReadStatus::Unreadable;
                result.error = error;
                return;
            }
        }
        const batch::ListOptions list{request.defaultRule, request.cashPart, progress};
        if (inspectOnly) {
            batch::SheetColumnsReader columns;
            columns.prepare(options);
            batch::ReadEvents events;
            events.progress = progress;
            if (input.records) {
                result = batch::inspectTable(*input.records, options, events);
            } else {
                batch::MemoryBytes bytes(*input.bytes);
                result = batch::inspectPayroll(bytes, options, events);
            }
        } else {
            reading.read = input.records ? batch::readPayrollList(*input.records, options, list)
                                         : batch::readPayrollList(input.bytes, options, list);
        }
    }));

    QProgressDialog dialog(label, QStringLiteral("キャンセル"), 0, kProgressSteps, parent);
    dialog.setObjectName(QStringLiteral("openProgress"));
    dialog.setWindowTitle(QStringLiteral("読み込み中"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(int(request.progressDelay.count()));
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    const std::uint64_t size = input.records ? input.records->passSize()
                               : input.bytes ? input.bytes->size()
                                             : std::uint64_t(QFileInfo(input.path).size());
    if (size >= kLongInput)
        dialog.show();

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        const std::uint64_t all = total.load(std::memory_order_relaxed);
        if (all > 0)
            dialog.setValue(int(done.load(std::memory_order_relaxed) * kProgressSteps / all));
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop,
                     [&] { cancel.store(true, std::memory_order_relaxed); });
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    worker->start();
    loop.exec();
    worker->wait();
    if (cancel.load())
        reading.read.result.status = batch::ReadStatus::Cancelled;
    for (const batch::ReadProblem& problem : reading.read.badLines)
        reading.badLines.push_back(badLineOf(problem));
    return reading;
}

ColumnQuestion questionFor(const batch::InputShape& shape, const OpenRequest& request)
{
    ColumnQuestion question;
    question.source = request.name;
    question.fieldCount = shape.fieldCount;
    question.headerCells = shape.headerCells;
    question.preview.assign(shape.preview.begin(),
                            shape.preview.begin() +
                                std::ptrdiff_t(std::min(shape.preview.size(), kPreviewRows)));
    question.proposed.amountColumn = shape.amountColumn;
    question.proposed.nameColumns = shape.nameColumns;
    // The columns chosen last time, unless this input says its amount is
    // elsewhere (a 社員番号 is never proposed as the amount) or its names are
    // among what could be the amount.
    auto candidate = [&](int column) {
        return std::find(shape.amountCandidates.begin(), shape.amountCandidates.end(), column) !=
               shape.amountCandidates.end();
    };
    const bool lastFits =
        request.lastChoice && request.lastChoice->amountColumn <= shape.fieldCount &&
        (shape.amountCandidates.empty() || candidate(request.lastChoice->amountColumn)) &&
        std::none_of(request.lastChoice->nameColumns.begin(), request.lastChoice->nameColumns.end(),
                     candidate);
    if (lastFits) {
        bool fits = true;
        for (int column : request.lastChoice->nameColumns)
            fits = fits && column <= shape.fieldCount;
        if (fits)
            question.proposed = *request.lastChoice;
    }
    return question;
}

QString failureText(const batch::ReadResult& result, const QString& name)
{
    if (result.status == batch::ReadStatus::Unreadable)
        return QStringLiteral("「%1」を読めません：%2").arg(name, toQString(result.error));
    return QStringLiteral("「%1」を開けません：%2").arg(name, toQString(result.error));
}

} // namespace

OpenOutcome readPayrollInput(QWidget* parent, OpenInput& input, const OpenRequest& request,
                             SheetPrompts& prompts)
{
    OpenOutcome outcome;
    const QString label = QStringLiteral("「%1」を読み込んでいます…").arg(request.name);
    batch::ReadOptions options;
    options.ownList = request.ownList;

    auto ask = [&](const batch::InputShape& shape) {
        std::optional<ColumnChoice> chosen =
            prompts.chooseColumns(parent, questionFor(shape, request));
        if (!chosen)
            return false;
        options.nameColumns = chosen->nameColumns;
        options.amountColumn = chosen->amountColumn;
        outcome.chosen = chosen;
        return true;
    };

    if (request.alwaysAskColumns) {
        const Reading first = readOnWorker(parent, input, options, true, label, request);
        if (first.read.result.status == batch::ReadStatus::Cancelled) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
        const bool unclear = first.read.result.status == batch::ReadStatus::Refused &&
                             first.read.result.shape.amountBasis == batch::AmountBasis::Unclear;
        if (first.read.result.status != batch::ReadStatus::Done && !unclear) {
            outcome.error = failureText(first.read.result, request.name);
            return outcome;
        }
        if (!ask(first.read.result.shape)) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
    }

    Reading reading = readOnWorker(parent, input, options, false, label, request);
    // A table of several columns without a header that names them: the
    // columns read by default may be the wrong ones, so the user says; and
    // the same where several columns could be the amount.
    const batch::InputShape& shape = reading.read.result.shape;
    const bool unclear = reading.read.result.status == batch::ReadStatus::Refused &&
                         shape.amountBasis == batch::AmountBasis::Unclear;
    if (unclear ||
        (reading.read.result.status == batch::ReadStatus::Done && !request.alwaysAskColumns &&
         !shape.columnsFromHeader && shape.fieldCount > 2)) {
        if (!ask(shape)) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
        reading = readOnWorker(parent, input, options, false, label, request);
    }

    switch (reading.read.result.status) {
    case batch::ReadStatus::Done:
        break;
    case batch::ReadStatus::Cancelled:
        outcome.status = OpenOutcome::Status::Cancelled;
        return outcome;
    case batch::ReadStatus::Unreadable:
    case batch::ReadStatus::Refused:
        outcome.error = failureText(reading.read.result, request.name);
        return outcome;
    }

    if (!reading.badLines.empty()) {
        if (request.quiet) {
            outcome.badLines = std::move(reading.badLines);
            return outcome;
        }
        if (!prompts.openWithoutBadLines(parent, request.name, reading.badLines,
                                         long(reading.read.list.size()))) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
    }
    outcome.status = OpenOutcome::Status::Opened;
    outcome.list = std::move(reading.read.list);
    outcome.skippedLines = reading.read.skipped;
    outcome.defaultRule = reading.read.defaultRule;
    outcome.stock = reading.read.stock;
    outcome.shape = std::move(reading.read.result.shape);
    outcome.paymentNote = toQString(reading.read.paymentNote);
    return outcome;
}

} // namespace tallivo
