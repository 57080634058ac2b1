// tallivo-cli: the 金種表 of a list of amounts, for payroll and cash orders.

#include "batch/batch.h"
#include "batch/byte_source.h"
#include "batch/cash_part.h"
#include "batch/count_list.h"
#include "batch/file_io.h"
#include "batch/kinshu_table.h"
#include "batch/payroll_reader.h"
#include "batch/text_encoding.h"
#include "batch/text_records.h"
#include "batch/workbook_reader.h"
#include "batch/workbook_records.h"
#include "cli/command_line.h"
#include "cli/count_command.h"
#include "cli/pdf_output.h"
#include "cli/report.h"
#include "cli/row_spool.h"
#include "cli/standard_streams.h"
#include "core/cash_rule.h"
#include "core/cash_solver.h"
#include "core/cash_stock.h"
#include "core/fee_profile.h"
#include "core/stock_plan.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace tallivo;
using namespace tallivo::cli;

namespace {

std::string shown(const std::string& text)
{
    // Long lines are cut for the message, at a character boundary.
    std::string cut = text;
    constexpr std::size_t kShown = 120;
    if (cut.size() > kShown) {
        std::size_t at = kShown;
        while (at > 0 && (static_cast<unsigned char>(cut[at]) & 0xC0) == 0x80)
            --at;
        cut.resize(at);
        cut += "…";
    }
    return terminalText(cut, true);
}

// `where`: the input's name and the place in it (":12").
void tell(const std::string& where, const std::string& what, const std::string& text)
{
    std::fprintf(stderr, "tallivo-cli: %s: %s: %s\n", where.c_str(), what.c_str(),
                 shown(text).c_str());
}

// "tallivo-cli: NAME: REASON", the name as the user gave it.
void tell(const TextError& error)
{
    std::fprintf(stderr, "tallivo-cli: %s: %s\n", error.token.c_str(), error.reason.c_str());
}

const char* skipMessage(batch::SkipReason reason)
{
    switch (reason) {
    case batch::SkipReason::Title:
        return "表の上の行として読み飛ばしました (--skip-lines=N で指定できます)";
    case batch::SkipReason::Header:
        return "見出し行として読み飛ばしました (--header=no で金額として読みます)";
    case batch::SkipReason::TotalRow:
        return "合計の行として読み飛ばしました";
    }
    return "";
}

// The report's sink: standard output or the output file, in the output
// encoding; stops at the first failure and says what it was.
class Sink final : public OutputSink {
public:
    Sink(std::FILE* file, batch::Encoding encoding, const std::vector<std::string>& inputs)
        : m_file(file), m_encoding(encoding), m_inputs(inputs)
    {
    }

    bool write(std::string_view text, const ReportRow* row) override
    {
        if (m_encoding == batch::Encoding::Cp932) {
            const std::size_t before = m_pending.size();
            if (const std::optional<std::size_t> at = batch::encodeCp932(text, m_pending)) {
                m_pending.resize(before);
                m_error = row ? m_inputs[row->input] + ":" + std::to_string(row->line) + ": "
                              : std::string();
                m_error += "CP932 で書けない文字" + batch::describeCharacter(text.substr(*at)) +
                           "があります: " + shown(std::string(text));
                return false;
            }
        } else {
            m_pending.append(text);
        }
        // Lines are gathered and written a quarter of a mebibyte at a time.
        return m_pending.size() < kGathered || flush();
    }

    // What is gathered, to the file; false (with the error) when it fails.
    bool flush()
    {
        const bool written =
            std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) == m_pending.size();
        m_pending.clear();
        if (!written && m_error.empty())
            m_error = std::strerror(errno);
        return written;
    }

    const std::string& error() const { return m_error; }

private:
    std::FILE* m_file;
    batch::Encoding m_encoding;
    const std::vector<std::string>& m_inputs;
    static constexpr std::size_t kGathered = std::size_t(1) << 18;
    std::string m_pending;
    std::string m_error;
};

struct Run {
    explicit Run(const CommandLine& c) : commandLine(c) {}

    const CommandLine& commandLine;
    batch::Batch batch;
    std::optional<RowSpool> rows;
    ReportRow spooled;                   // the row being spooled, its strings reused
    std::vector<std::string> inputNames; // as messages name them
    std::vector<std::string> nameTitles;
    std::int64_t badLines = 0;
    std::int64_t unwritableNames = 0; // in the output encoding
    bool overflowed = false;

    CashRule rule; // the rule of every row without its own
    // With a stock: rows are paid from what remains of it, in list order,
    // and what it lacks is fetched; the rows that take from the bank counted.
    Payout payout;
    std::int64_t rowsShortOfStock = 0;
    std::int64_t rowsKeptToTheCoinLimit = 0;
    std::optional<FeeProfile> feeProfile;
    // Where the 社員番号 and the 所属 are among a row's further cells.
    std::size_t idCell = SIZE_MAX;
    std::size_t groupCell = SIZE_MAX;
    // Who was paid how, over the inputs that say (a 支払区分, a split).
    batch::PaymentTally payments;
    bool paymentsSplit = false;
};

const std::string& otherCell(const batch::PayrollRow& row, std::size_t cell)
{
    static const std::string none;
    return cell < row.others.size() ? row.others[cell] : none;
}

// Loads the rule, the stock and the fee profile the options name; an exit
// status other than kOk when one of them is wrong.
int prepare(Run& run)
{
    const CommandLine& c = run.commandLine;
    run.rule = c.rule;
    // The rule's cell comes first, then the 社員番号's, then the 所属's.
    std::size_t cell = c.ruleColumn > 0 ? 1 : 0;
    if (c.pdf.idColumn > 0)
        run.idCell = cell++;
    if (c.pdf.groupColumn > 0)
        run.groupCell = cell++;
    if (!c.stockPath.empty()) {
        const Result<std::string> text = batch::readSmallFile(c.stockPath, batch::kOptionFileLimit);
        if (!text) {
            tell(text.error());
            return kUnreadableInput;
        }
        // As a drawer's count reads: a counted safe is the stock.
        const batch::StockListReading stock = batch::readStockList(*text);
        if (stock.header)
            tell(c.stockPath + ":" + std::to_string(stock.header->line), stock.header->reason,
                 stock.header->text);
        for (const batch::ReadProblem& problem : stock.problems)
            tell(c.stockPath + ":" + std::to_string(problem.line), problem.reason, problem.text);
        if (!stock.ok())
            return kUsage;
        run.payout = Payout(stock.stock);
    }
    if (!c.feeProfilePath.empty()) {
        const Result<std::string> text =
            batch::readSmallFile(c.feeProfilePath, batch::kOptionFileLimit);
        if (!text) {
            tell(text.error());
            return kUnreadableInput;
        }
        const FeeProfileReading profile = readFeeProfile(*text);
        if (!profile.ok()) {
            std::fprintf(stderr, "tallivo-cli: %s: %s\n", c.feeProfilePath.c_str(),
                         profile.error->message().c_str());
            return kUsage;
        }
        run.feeProfile = profile.profile;
    }
    return kOk;
}

// The pieces a row's cash part (`amount`) is paid with, by its rule and from
// the stock, into `paid`; false when its rule cannot pay it (told as a bad line). `input`
// and `source` name the row's place in the messages.
bool payRow(Run& run, const std::string& input, const batch::RecordSource& source,
            const batch::PayrollRow& row, Amount amount, PaidRow& paid)
{
    auto tell = [&](const std::string& what, const std::string& text) {
        ::tell(input + source.placeOf(row.line, 0), what, text);
    };
    CashRule own;
    const CashRule* rule = &run.rule;
    if (run.commandLine.ruleColumn > 0 && !row.others.empty() &&
        row.others[0].find_first_not_of(" \t") != std::string::npos) {
        const RuleReading reading = readRuleText(row.others[0]);
        if (!reading.ok()) {
            ++run.badLines;
            tell("金種指定として読めない行 (" + reading.error->message() + ")",
                 std::string(row.record));
            return false;
        }
        own = reading.rule;
        rule = &own;
    }
    paid = run.payout.pay(amount, *rule);
    const Payment& payment = paid.payment;
    if (!payment.paid()) {
        ++run.badLines;
        tell("金種指定では払えない行: " + describeFailure(payment), std::string(row.record));
        return false;
    }
    // Every row that takes a piece from the bank is told, with why.
    if (paid.bank == BankReason::ShortOfStock) {
        ++run.rowsShortOfStock;
        tell("残りの在庫では払えません: " + describeFailure(paid.shortfall),
             std::string(row.record));
    } else if (paid.bank == BankReason::CoinLimit) {
        ++run.rowsShortOfStock;
        ++run.rowsKeptToTheCoinLimit;
        tell(describeBankReason(paid.bank) +
                 "、銀行から取り寄せます (残りの在庫で払うと同じ硬貨が " +
                 std::to_string(kLegalTenderCoinLimit) +
                 " 枚を超えます): " + describePieces(payment.fromBank),
             std::string(row.record));
    }
    for (const LegalTenderWarning& warning : legalTenderWarnings(payment.pieces))
        tell("注意: " + describeLegalTender(warning), std::string(row.record));
    return true;
}

// An input the reader can go over twice, as it looks at all of an input
// before its rows: the stream itself when it is a file, else (a pipe,
// standard input from another program) a private temporary copy of it.
struct Input {
    std::FILE* stream = nullptr;
    batch::File owned; // the file, or the copy, unless it is standard input
};

Result<Input> seekable(std::FILE* stream, batch::File owned, const std::string& shownName)
{
    if (isSeekableFile(stream)) {
        std::rewind(stream);
        return Input{stream, std::move(owned)};
    }
    Result<batch::File> copy = batch::temporaryFile();
    if (!copy)
        return batch::fileError("a temporary file for the input", copy.error().reason);
    std::vector<char> buffer(1 << 20);
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0;) {
        if (std::fwrite(buffer.data(), 1, got, copy->get()) != got)
            return batch::fileError("the temporary copy of the input", std::strerror(errno));
    }
    if (std::ferror(stream))
        return batch::fileError(shownName, std::strerror(errno));
    std::rewind(copy->get());
    std::FILE* copied = copy->get();
    return Input{copied, std::move(*copy)};
}

Result<Input> openInput(const std::string& name, const std::string& shownName)
{
    if (name == "-")
        return seekable(stdin, nullptr, shownName);
    Result<batch::File> file = batch::openForReading(name);
    if (!file)
        return batch::fileError(shownName, file.error().reason);
    std::FILE* stream = file->get();
    return seekable(stream, std::move(*file), shownName);
}

// When the seekable input is a workbook (by its first bytes, not its name),
// opens it and the sheet `worksheet` names (the first visible one when
// empty); else leaves `sheet` empty. An exit status other than kOk, with
// `error`, when it is a workbook that cannot be read, or the sheet is not in it.
int openWorkbook(std::FILE* input, const std::string& worksheet,
                 std::unique_ptr<batch::Workbook>& book,
                 std::optional<batch::WorkbookRecords>& sheet, std::string& error)
{
    char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, input);
    std::rewind(input);
    if (batch::fileSignature(std::string_view(head, got)) == batch::FileSignature::Other) {
        if (worksheet.empty())
            return kOk;
        error = "--worksheet は Excel のブック (.xlsx) に使います";
        return kUsage;
    }
    batch::WorkbookError failure;
    book = batch::Workbook::open(input, failure);
    std::optional<std::size_t> index;
    if (book)
        index = book->findSheet(worksheet, failure);
    if (!index) {
        error = failure.message;
        return failure.failure == batch::WorkbookFailure::NoSuchSheet ? kUsage : kUnreadableInput;
    }
    sheet.emplace(*book, *index);
    return kOk;
}

// Reads one input into the run; an exit status other than kOk when it fails.
int readOne(Run& run, std::size_t index, const std::string& name)
{
    const std::string& shownName = run.inputNames[index];
    Result<Input> input = openInput(name, shownName);
    if (!input) {
        tell(input.error());
        return kUnreadableInput;
    }
    // A workbook is read as one of its sheets, by its cells; anything else
    // as CSV or TSV text.
    std::unique_ptr<batch::Workbook> book;
    std::optional<batch::WorkbookRecords> sheet;
    std::optional<batch::TextRecords> text;
    std::string error;
    if (const int status =
            openWorkbook(input->stream, run.commandLine.worksheet, book, sheet, error);
        status != kOk) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", shownName.c_str(), error.c_str());
        return status;
    }
    // A text file is read in place: both passes over its bytes cost no read
    // and no copy.
    std::optional<batch::FileBytes> bytes;
    if (!sheet) {
        bytes.emplace(input->stream, batch::FileBytes::Access::Map);
        text.emplace(*bytes, run.commandLine.reading.encoding);
    }
    batch::RecordSource& source = sheet ? static_cast<batch::RecordSource&>(*sheet)
                                        : static_cast<batch::RecordSource&>(*text);
    // Messages about the whole input name the sheet too: "給与.xlsx [1月]".
    const std::string where = sheet ? shownName + " [" + sheet->sheetName() + "]" : shownName;
    auto placed = [&](long line) { return shownName + source.placeOf(line, 0); };

    // Without a stock or a rule per row, and with a rule that leaves every
    // denomination free, every row breaks down greedily: straight from the
    // tables, with nothing to check (greedy never takes more than four of a
    // coin) and nothing from the bank. The common case, and the one a long
    // list must not pay the solver's way for.
    bool includeNisen = true;
    const bool greedy = !run.payout.hasStock() && run.commandLine.ruleColumn == 0 &&
                        run.rule.isGreedy(includeNisen);
    PaidRow paid; // reused from row to row
    // For -f pdf, the 社員番号 and 所属 the header titles so, unless given.
    const PdfOptions& pdf = run.commandLine.pdf;
    int titledId = 0;
    int titledGroup = 0;
    auto idOf = [&](const batch::PayrollRow& row, std::string& id) {
        if (run.idCell != SIZE_MAX)
            id = otherCell(row, run.idCell);
        else if (titledId > 0)
            id.assign(row.cell(titledId));
        else
            id.clear();
    };
    auto groupOf = [&](const batch::PayrollRow& row, std::string& group) {
        if (run.groupCell != SIZE_MAX)
            group = otherCell(row, run.groupCell);
        else if (titledGroup > 0)
            group.assign(row.cell(titledGroup));
        else
            group.clear();
    };

    // Who is paid in cash and how much: a step over the rows the reader gives.
    batch::PaymentSplitter splitter(run.commandLine.payment);
    std::string paymentRefusal;
    batch::PaymentTally payments; // this input's
    int idColumn = 0;             // the 社員番号 by its title, for those paid only by transfer

    // Counts a row whose cash part is `amount`, paid with these pieces.
    auto count = [&](const batch::PayrollRow& row, Amount amount, Amount transfer,
                     const AmountBreakdown& pieces, const AmountBreakdown& fromBank,
                     BankReason bank) {
        // Names the output encoding cannot hold are found before anything is
        // written, as bad lines are.
        if (run.commandLine.report.encoding == batch::Encoding::Cp932) {
            std::string encoded;
            for (const std::string& rowName : row.names) {
                encoded.clear();
                if (const std::optional<std::size_t> at = batch::encodeCp932(rowName, encoded)) {
                    ++run.unwritableNames;
                    tell(placed(row.line),
                         "CP932 で書けない文字" +
                             batch::describeCharacter(std::string_view(rowName).substr(*at)) +
                             "を含む名前",
                         rowName);
                    break;
                }
            }
        }
        if (!run.batch.add(amount, pieces)) {
            run.overflowed = true;
            tell(placed(row.line), "ここで合計が 64 ビットで数えられる大きさを超えます",
                 std::string(row.amountText));
            return;
        }
        if (run.rows) {
            // One row's strings serve every row: nothing allocated per row.
            ReportRow& spooled = run.spooled;
            spooled.input = index;
            spooled.line = row.line;
            spooled.amount = amount;
            spooled.pieces = pieces;
            spooled.fromBank = fromBank;
            idOf(row, spooled.id);
            groupOf(row, spooled.group);
            spooled.bank = bank;
            spooled.transfer = transfer;
            spooled.envelope = true;
            if (!run.rows->append(spooled, row.names))
                run.overflowed = true; // told below, from the spool's status
        }
    };
    // Nothing shown per row, nothing split, every row greedy: only totals.
    bool totalsAlone = false;
    batch::GreedyTotals greedyTotals(run.batch.totalAmount());
    batch::ReadEvents events;
    events.shaped = [&](const batch::InputShape& shape) {
        std::fprintf(stderr, "tallivo-cli: %s: 支給額として読む列: %s\n", where.c_str(),
                     batch::describeAmountColumn(shape).c_str());
        if (pdf.wanted) {
            titledId = pdf.idColumn == 0 ? shape.idColumn : 0;
            titledGroup = pdf.groupColumn == 0 ? shape.departmentColumn : 0;
        }
        idColumn = shape.idColumn;
        if (!splitter.shape(shape, paymentRefusal))
            return;
        totalsAlone = greedy && !run.rows && !splitter.active() &&
                      run.commandLine.report.encoding != batch::Encoding::Cp932;
        if (splitter.active()) {
            run.paymentsSplit = true;
            std::fprintf(stderr, "tallivo-cli: %s: 現金で払う分: %s\n", shownName.c_str(),
                         splitter.describe().c_str());
        }
    };
    // The row's cash part, paid; a row without one is kept for the list of
    // those paid only by transfer.
    auto payCash = [&](const batch::PayrollRow& row, Amount amount, Amount transfer) {
        if (greedy)
            count(row, amount, transfer, breakDownAmount(amount, includeNisen), AmountBreakdown{},
                  BankReason::None);
        else if (payRow(run, shownName, source, row, amount, paid))
            count(row, amount, transfer, paid.payment.pieces, paid.payment.fromBank, paid.bank);
    };
    events.row = [&](const batch::PayrollRow& row) {
        if (run.overflowed || !paymentRefusal.empty())
            return;
        if (totalsAlone) {
            if (!greedyTotals.add(row.amount)) {
                run.overflowed = true;
                tell(placed(row.line), "ここで合計が 64 ビットで数えられる大きさを超えます",
                     std::string(row.amountText));
            }
            return;
        }
        if (!splitter.active()) {
            payCash(row, row.amount, 0);
            return;
        }
        std::string problem;
        int column = 0;
        const std::optional<batch::PaySplit> split = splitter.split(row, problem, column);
        if (!split) {
            ++run.badLines;
            tell(shownName + source.placeOf(row.line, column), problem, std::string(row.record));
            return;
        }
        payments.add(*split);
        run.payments.add(*split);
        if (split->cash > 0) {
            payCash(row, split->cash, split->transfer);
        } else if (run.rows) {
            ReportRow transferOnly{index,
                                   row.line,
                                   row.names,
                                   0,
                                   {},
                                   {},
                                   run.idCell != SIZE_MAX ? otherCell(row, run.idCell)
                                                          : std::string(row.cell(idColumn)),
                                   otherCell(row, run.groupCell)};
            transferOnly.transfer = split->transfer;
            transferOnly.envelope = false;
            if (!run.rows->append(transferOnly))
                run.overflowed = true;
        }
    };
    events.badLine = [&](const batch::ReadProblem& bad) {
        ++run.badLines;
        tell(shownName + bad.place,
             bad.totalLine ? bad.reason + "。--skip-total-rows で合計の行を読み飛ばせます"
                           : bad.reason,
             bad.text);
    };
    events.skipped = [&](batch::SkipReason reason, const batch::ReadProblem& line) {
        tell(shownName + line.place, skipMessage(reason), line.text);
    };
    // The totals alone show no name, unless one must be checked for the output
    // encoding.
    batch::ReadOptions reading = run.commandLine.reading;
    reading.rowNames = run.rows || run.commandLine.report.encoding == batch::Encoding::Cp932;
    // Nothing here needs the count of records before the rows.
    reading.surveyFirst = false;
    const batch::ReadResult result = batch::readTable(source, reading, events);
    if (!greedyTotals.addTo(run.batch, includeNisen))
        run.overflowed = true; // the rows' total was checked row by row: never so

    if (!paymentRefusal.empty()) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", shownName.c_str(), paymentRefusal.c_str());
        return kUsage;
    }
    switch (result.status) {
    case batch::ReadStatus::Done:
        break;
    case batch::ReadStatus::Cancelled:
    case batch::ReadStatus::Unreadable:
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", where.c_str(), result.error.c_str());
        return kUnreadableInput;
    case batch::ReadStatus::Refused:
        std::fprintf(stderr, "tallivo-cli: %s: %s%s\n", where.c_str(), result.error.c_str(),
                     result.shape.amountBasis == batch::AmountBasis::Unclear
                         ? "。--amount-column=N で列を指定してください"
                         : "");
        return kUsage;
    }
    if (run.rows) {
        if (const Result<void> spooled = run.rows->status(); !spooled) {
            tell(spooled.error());
            return kOutputFailed;
        }
    }
    if (pdf.byGroup && pdf.groupColumn == 0 && result.shape.departmentColumn == 0) {
        std::fprintf(stderr,
                     "tallivo-cli: %s: --group-by=所属: no column of the header is titled as "
                     "one (所属, 部署, 部門, ...): give it as --group-by=N or --group-column=N\n",
                     shownName.c_str());
        return kUsage;
    }
    if (splitter.active())
        std::fprintf(stderr, "tallivo-cli: %s: %s\n", shownName.c_str(),
                     batch::describePaymentTally(payments).c_str());
    // A column the file does not have would print as empty cells.
    for (const auto& [option, column] :
         {std::pair{"--id-column", pdf.idColumn}, std::pair{"--group-column", pdf.groupColumn}}) {
        if (column > result.shape.fieldCount) {
            std::fprintf(stderr, "tallivo-cli: %s: %s=%d: the file has %d columns\n",
                         shownName.c_str(), option, column, result.shape.fieldCount);
            return kUsage;
        }
    }
    // The report names its name columns as the first input's header does.
    if (index == 0) {
        const batch::InputShape& shape = result.shape;
        for (std::size_t i = 0; i < shape.nameColumns.size(); ++i) {
            const int column = shape.nameColumns[i];
            const bool titled =
                column <= int(shape.headerCells.size()) && !shape.headerCells[column - 1].empty();
            run.nameTitles.push_back(titled && shape.nameColumns.size() > 1
                                         ? shape.headerCells[column - 1]
                                     : i == 0 ? std::string("氏名")
                                              : "氏名" + std::to_string(i + 1));
        }
    }
    return kOk;
}

std::string groupedYen(std::int64_t value)
{
    return batch::KinshuTable::grouped(value);
}

// The checks the user asked for; kOk when they hold.
int checkExpectations(const Run& run)
{
    const CommandLine& c = run.commandLine;
    const std::int64_t total = run.batch.tally().totalAmount();
    if (c.expectTotal && *c.expectTotal != total) {
        std::fprintf(
            stderr,
            "tallivo-cli: 合計金額 %s 円が --expect-total の %s 円と違います。表は書きません。\n",
            groupedYen(total).c_str(), groupedYen(*c.expectTotal).c_str());
        return kNotExpected;
    }
    if (c.expectCount && *c.expectCount != run.batch.rowCount()) {
        std::fprintf(stderr,
                     "tallivo-cli: 人数 %s が --expect-count の %s と違います。表は書きません。\n",
                     groupedYen(run.batch.rowCount()).c_str(), groupedYen(*c.expectCount).c_str());
        return kNotExpected;
    }
    return kOk;
}

// -f pdf: the rows as the run paid them, on pages.
int writePdfReport(Run& run, const BankOrder& order, bool nisenColumn)
{
    const CommandLine& c = run.commandLine;
    print::Report report;
    report.nisenColumn = nisenColumn;
    report.payDate = c.pdf.payDate ? *c.pdf.payDate : print::today();
    report.company = c.pdf.company;
    report.title = c.pdf.title;
    report.period = c.pdf.period;
    report.stamps = c.pdf.stamps;
    report.byDepartment = c.pdf.byGroup;
    report.pagePerDepartment = c.pdf.pagePerGroup;
    report.carriedTotals = c.pdf.carriedTotals;
    if (run.payout.hasStock())
        report.bankOrder = order; // what the stock lacks, not all the pieces
    if (run.paymentsSplit)
        report.payments = run.payments;
    ReportRow row;
    long number = 0;
    bool paidInFull = run.rows->rewind();
    while (paidInFull && run.rows->next(row)) {
        if (!row.envelope)
            continue; // no cash: no line, no slip; counted in report.payments
        print::ReportRow printed;
        printed.number = ++number;
        printed.names = std::move(row.names);
        printed.id = std::move(row.id);
        printed.group = std::move(row.group);
        printed.amount = row.amount;
        printed.breakdown = row.pieces;
        printed.transfer = row.transfer;
        paidInFull = report.addRow(std::move(printed));
    }
    const Result<void> spooled = run.rows->status();
    if (!paidInFull || !spooled) {
        std::fprintf(stderr, "tallivo-cli: the rows could not be read back for the PDF: %s\n",
                     spooled ? "a row's pieces do not make its amount"
                             : spooled.error().reason.c_str());
        return kOutputFailed;
    }
    if (const Result<void> written =
            writePdfFile({c.outputPath, &report, c.pdf.layout, c.pdf.pageSetup});
        !written) {
        std::fprintf(stderr, "tallivo-cli: %s\n", written.error().reason.c_str());
        return kOutputFailed;
    }
    return kOk;
}

int writeOut(Run& run)
{
    const CommandLine& c = run.commandLine;
    ReportData data;
    data.rows = run.rows ? &*run.rows : nullptr;
    if (run.rows && c.report.format == Format::Text)
        data.maxima = &run.rows->maxima();
    data.totals = &run.batch;
    data.nameTitles = run.nameTitles;
    if (c.skipBad)
        data.skippedLines = run.badLines;
    if (run.paymentsSplit)
        data.payments = &run.payments;
    data.nisenColumn = c.ruleColumn > 0 || run.rule.allows(kNisenSlot);
    const BankOrder order =
        run.payout.hasStock() ? run.payout.order() : BankOrder(run.batch.tally());
    data.bankOrder = &order;
    data.withStock = run.payout.hasStock();
    data.rowsShortOfStock = run.rowsShortOfStock;
    data.rowsKeptToTheCoinLimit = run.rowsKeptToTheCoinLimit;
    if (run.feeProfile) {
        data.fee = run.feeProfile->feeFor(order);
        data.feeProfileName = run.feeProfile->name();
        if (!data.fee)
            std::fprintf(stderr, "tallivo-cli: %s: %s 枚の手数料の段階がありません\n",
                         c.feeProfilePath.c_str(), groupedYen(order.totalPieces()).c_str());
    }

    if (c.pdf.wanted)
        return writePdfReport(run, order, data.nisenColumn);

    std::optional<batch::AtomicFile> file;
    if (!c.outputPath.empty()) {
        Result<batch::AtomicFile> opened = batch::AtomicFile::open(c.outputPath);
        if (!opened) {
            tell(opened.error());
            return kOutputFailed;
        }
        file.emplace(std::move(*opened));
    }
    Sink sink(file ? file->stream() : stdout, c.report.encoding, run.inputNames);
    bool written = writeReport(sink, data, c.report);
    written = sink.flush() && written;
    std::string failure = sink.error();
    if (run.rows && failure.empty()) {
        if (const Result<void> spooled = run.rows->status(); !spooled)
            failure = spooled.error().token + ": " + spooled.error().reason;
    }
    if (!written || !failure.empty()) {
        std::fprintf(stderr, "tallivo-cli: %s: %s\n",
                     c.outputPath.empty() ? "standard output" : c.outputPath.c_str(),
                     failure.empty() ? "could not be written" : failure.c_str());
        return kOutputFailed;
    }
    if (c.outputPath.empty()) {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "tallivo-cli: standard output: %s\n", std::strerror(errno));
            return kOutputFailed;
        }
    } else if (const Result<void> committed = file->commit(); !committed) {
        tell(committed.error());
        return kOutputFailed;
    }
    return kOk;
}

#ifndef _WIN32
// Inputs are mapped: a file cut shorter by another program while it is read
// takes the bytes from under the reader, which the system tells with a bus
// error. Nothing has been written by then (the report comes after all of the
// input), so the command says so and stops.
extern "C" void inputShrank(int)
{
    constexpr char kMessage[] =
        "tallivo-cli: an input file became shorter while it was read; nothing was written\n";
    const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(kUnreadableInput);
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    prepareStandardStreams();
    // Ctrl+C, or a kill, while -o is written leaves no temporary file behind.
    batch::removeTemporaryFilesOnInterrupt();
#ifndef _WIN32
    std::signal(SIGBUS, inputShrank);
#endif
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    if (!arguments.empty() && arguments.front() == "count")
        return runCountCommand(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    std::fputs(parsed.error.c_str(), stderr);
    if (!parsed.commandLine) {
        std::fputs(parsed.output.c_str(), stdout);
        const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        return written ? parsed.exitStatus : kOutputFailed;
    }
    const CommandLine& commandLine = *parsed.commandLine;

    Run run(commandLine);
    if (const int status = prepare(run); status != kOk)
        return status;
    if (!commandLine.report.totalsOnly) {
        Result<RowSpool> spool = RowSpool::open(commandLine.report.format == Format::Text);
        if (!spool) {
            tell(spool.error());
            return kOutputFailed;
        }
        run.rows.emplace(std::move(*spool));
    }
    for (const std::string& name : commandLine.inputs)
        run.inputNames.push_back(name == "-" ? "(stdin)" : name);
    for (std::size_t i = 0; i < commandLine.inputs.size(); ++i) {
        if (const int status = readOne(run, i, commandLine.inputs[i]); status != kOk)
            return status;
    }

    if (run.overflowed) {
        std::fprintf(stderr,
                     "tallivo-cli: 合計が大きすぎて正しく数えられません。表は書きません。\n");
        return kBadLines;
    }
    if (run.badLines > 0 && !commandLine.skipBad) {
        std::fprintf(stderr,
                     "tallivo-cli: %lld 行が金額として読めません。表は書きません "
                     "(--skip-bad で読めない行を除いて書けます)。\n",
                     static_cast<long long>(run.badLines));
        return kBadLines;
    }
    if (run.unwritableNames > 0) {
        std::fprintf(stderr,
                     "tallivo-cli: %lld 行の名前が CP932 で書けません。表は書きません "
                     "(--output-encoding=utf-8 なら書けます)。\n",
                     static_cast<long long>(run.unwritableNames));
        return kOutputFailed;
    }
    if (const int status = checkExpectations(run); status != kOk)
        return status;
    return writeOut(run);
}
