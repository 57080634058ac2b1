#include "sheet/open_job.h"

#include "batch/byte_source.h"
#include "batch/payroll_file.h"
#include "batch/payroll_reader.h"
#include "ui/toolkit.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace tallivo {
namespace {

constexpr int kProgressSteps = 1000;
constexpr std::size_t kPreviewRows = 12;
// The most rows whose room is taken before reading; a longer list grows.
constexpr std::int64_t kReservedRows = 2'000'000;
// A file this long (some 300,000 rows) takes a while to read on any machine:
// its progress shows at once, with the window, before the first bytes are
// read. A shorter one shows it only if its read outlasts the delay.
constexpr std::uint64_t kLongInput = std::uint64_t(8) << 20;

// What one read on the worker thread gives back.
struct Reading {
    batch::ReadResult result;
    std::vector<batch::PayrollEntry> entries;
    std::vector<BadLine> badLines;
    long skipped = 0;
    std::optional<CashRule> defaultRule;
    std::optional<CashStock> stock;
    QString paymentNote;
};

// Runs one pass of the reader on a worker thread, with the progress dialog
// over the window until it is done or cancelled.
Reading readOnWorker(QWidget* parent, batch::ByteSource& input, batch::ReadOptions options,
                     bool inspectOnly, const QString& label, std::chrono::milliseconds delay,
                     const batch::CashPartRule& cashPart = {})
{
    Reading reading;
    batch::SheetColumnsReader columns;
    columns.prepare(options);
    // Who is paid in cash and how much, as the file says; the sheet's rule
    // for the cash part of a transfer unless the file splits the pay itself.
    batch::PaymentSplitter splitter(batch::PaymentOptions{0, {}, {}, cashPart});
    bool fileSplits = false;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancel{false};

    batch::ReadEvents events;
    events.progress = [&](std::uint64_t bytesDone, std::uint64_t bytesTotal) {
        done.store(bytesDone, std::memory_order_relaxed);
        total.store(bytesTotal, std::memory_order_relaxed);
        return !cancel.load(std::memory_order_relaxed);
    };
    if (!inspectOnly) {
        events.shaped = [&](const batch::InputShape& shape) {
            std::string refusal;
            if (!splitter.shape(shape, refusal)) {
                splitter = batch::PaymentSplitter();
                splitter.shape(shape, refusal);
            }
            fileSplits = splitter.cashColumn() || splitter.transferColumn() > 0;
            reading.paymentNote = toQString(splitter.describe());
        };
        events.row = [&](const batch::PayrollRow& row) {
            std::string problem;
            std::optional<batch::PayrollEntry> entry = columns.take(row, problem);
            std::optional<batch::PaySplit> split;
            int column = 0;
            if (entry && splitter.active() && !(split = splitter.split(row, problem, column)))
                entry.reset();
            if (!entry) {
                reading.badLines.push_back(
                    {row.line, toQString(std::string(row.record)), toQString(problem)});
                return;
            }
            if (split) {
                entry->amount = split->cash;
                entry->transfer = split->transfer;
                entry->way = split->way;
                entry->fileSplit = fileSplits;
            }
            entry->name = joinedName(row.names);
            reading.entries.push_back(std::move(*entry));
        };
        events.badLine = [&](const batch::ReadProblem& problem) {
            reading.badLines.push_back({problem.line, toQString(problem.text),
                                        toQString(problem.reason), problem.totalLine});
        };
        events.skipped = [&](batch::SkipReason reason, const batch::ReadProblem&) {
            if (reason != batch::SkipReason::Header)
                ++reading.skipped;
        };
    }

    if (!inspectOnly) {
        // Room for the rows at once, judged by the input's size (a row takes
        // a couple of dozen bytes): growing the list as it is read would move
        // every entry several times over.
        reading.entries.reserve(
            std::size_t(std::min<std::uint64_t>(input.size() / 24, kReservedRows)));
    }

    std::unique_ptr<QThread> worker(QThread::create([&] {
        reading.result = inspectOnly ? batch::inspectPayroll(input, options, events)
                                     : batch::readPayroll(input, options, events);
    }));

    QProgressDialog progress(label, QStringLiteral("キャンセル"), 0, kProgressSteps, parent);
    progress.setObjectName(QStringLiteral("openProgress"));
    progress.setWindowTitle(QStringLiteral("読み込み中"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(int(delay.count()));
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    if (input.size() >= kLongInput)
        progress.show();

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        const std::uint64_t all = total.load(std::memory_order_relaxed);
        if (all > 0)
            progress.setValue(int(done.load(std::memory_order_relaxed) * kProgressSteps / all));
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop,
                     [&] { cancel.store(true, std::memory_order_relaxed); });
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    poll.start();
    worker->start();
    loop.exec();
    worker->wait();
    if (cancel.load())
        reading.result.status = batch::ReadStatus::Cancelled;
    reading.defaultRule = columns.defaultRule(reading.result.shape);
    reading.stock = columns.stock(reading.result.shape);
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

std::string joinedName(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += name;
    }
    return joined;
}

OpenOutcome readPayrollInput(QWidget* parent, batch::ByteSource& input, const OpenRequest& request,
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
        const Reading first =
            readOnWorker(parent, input, options, true, label, request.progressDelay);
        if (first.result.status == batch::ReadStatus::Cancelled) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
        const bool unclear = first.result.status == batch::ReadStatus::Refused &&
                             first.result.shape.amountBasis == batch::AmountBasis::Unclear;
        if (first.result.status != batch::ReadStatus::Done && !unclear) {
            outcome.error = failureText(first.result, request.name);
            return outcome;
        }
        if (!ask(first.result.shape)) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
    }

    Reading reading =
        readOnWorker(parent, input, options, false, label, request.progressDelay, request.cashPart);
    // A table of several columns without a header that names them: the
    // columns read by default may be the wrong ones, so the user says; and
    // the same where several columns could be the amount.
    const batch::InputShape& shape = reading.result.shape;
    const bool unclear = reading.result.status == batch::ReadStatus::Refused &&
                         shape.amountBasis == batch::AmountBasis::Unclear;
    if (unclear || (reading.result.status == batch::ReadStatus::Done && !request.alwaysAskColumns &&
                    !shape.columnsFromHeader && shape.fieldCount > 2)) {
        if (!ask(shape)) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
        reading = readOnWorker(parent, input, options, false, label, request.progressDelay,
                               request.cashPart);
    }

    switch (reading.result.status) {
    case batch::ReadStatus::Done:
        break;
    case batch::ReadStatus::Cancelled:
        outcome.status = OpenOutcome::Status::Cancelled;
        return outcome;
    case batch::ReadStatus::Unreadable:
    case batch::ReadStatus::Refused:
        outcome.error = failureText(reading.result, request.name);
        return outcome;
    }

    if (!reading.badLines.empty()) {
        if (request.quiet) {
            outcome.badLines = std::move(reading.badLines);
            return outcome;
        }
        if (!prompts.openWithoutBadLines(parent, request.name, reading.badLines,
                                         long(reading.entries.size()))) {
            outcome.status = OpenOutcome::Status::Cancelled;
            return outcome;
        }
    }
    outcome.status = OpenOutcome::Status::Opened;
    outcome.entries = std::move(reading.entries);
    outcome.skippedLines = reading.skipped;
    outcome.defaultRule = reading.defaultRule;
    outcome.stock = reading.stock;
    outcome.shape = std::move(reading.result.shape);
    outcome.paymentNote = std::move(reading.paymentNote);
    return outcome;
}

} // namespace tallivo
