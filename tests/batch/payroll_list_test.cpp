#include "batch/payroll_file.h"
#include "batch/payroll_list.h"
#include "tests/support/temp_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tallivo::batch {
namespace {

WideTally freshTally(const PayrollList& list)
{
    WideTally tally;
    for (int i = 0; i < list.size(); ++i)
        tally.add(breakDownAmount(list.amount(i), list.defaultRule().allows(kNisenSlot)));
    return tally;
}

void expectTallyOfAllRows(const PayrollList& list)
{
    const WideTally fresh = freshTally(list);
    for (int slot = 0; slot < kSlotCount; ++slot)
        ASSERT_EQ(list.tally().count(slot), fresh.count(slot)) << "slot " << slot;
    for (int i = 0; i < list.size(); ++i)
        ASSERT_EQ(list.row(i).breakdown,
                  breakDownAmount(list.amount(i), list.defaultRule().allows(kNisenSlot)));
}

std::vector<PayrollEntry> entriesOf(const PayrollList& list)
{
    return list.entries(0, list.size());
}

// Every kind of change, at random, against a plain vector of entries: the rows
// stay in the same order as the vector's and the running tally always equals
// the tally of all rows counted afresh.
TEST(PayrollList, RunningTallyEqualsAFreshTallyAfterAnyChanges)
{
    std::mt19937 random(20261222);
    auto chance = [&](int n) { return int(random() % unsigned(n)); };
    auto anyAmount = [&] {
        switch (chance(4)) {
        case 0:
            return Amount(0);
        case 1:
            return kMaxEntryAmount;
        default:
            return Amount(random() % unsigned(kMaxEntryAmount + 1));
        }
    };

    PayrollList list;
    std::vector<PayrollEntry> expected;
    for (int step = 0; step < 4000; ++step) {
        const int size = int(expected.size());
        const int kind = chance(10);
        if (kind < 3 || size == 0) {
            const int at = chance(size + 1);
            std::vector<PayrollEntry> added(std::size_t(1 + chance(4)));
            for (PayrollEntry& e : added) {
                if (chance(4) == 0)
                    e = {}; // an empty row inserted
                else
                    e = {"名前" + std::to_string(step), anyAmount()};
            }
            list.insert(at, added);
            expected.insert(expected.begin() + at, added.begin(), added.end());
        } else if (kind < 6) {
            const int at = chance(size);
            const Amount amount = anyAmount();
            list.setAmount(at, amount);
            expected[std::size_t(at)].amount = amount;
        } else if (kind < 7) {
            const int at = chance(size);
            const int count = 1 + chance(size - at);
            const std::vector<PayrollEntry> removed = list.remove(at, count);
            ASSERT_EQ(removed, std::vector<PayrollEntry>(expected.begin() + at,
                                                         expected.begin() + at + count));
            expected.erase(expected.begin() + at, expected.begin() + at + count);
        } else if (kind < 8 && chance(2) == 0) {
            // A new order, as a sort gives: every row once.
            std::vector<int> order(std::size_t(size), 0);
            for (int i = 0; i < size; ++i)
                order[std::size_t(i)] = i;
            std::shuffle(order.begin(), order.end(), random);
            list.permute(order);
            std::vector<PayrollEntry> permuted;
            for (const int from : order)
                permuted.push_back(expected[std::size_t(from)]);
            expected = std::move(permuted);
        } else if (kind < 8) {
            // A name cleared or typed: the row becomes blank or a person.
            const int at = chance(size);
            std::string name = chance(2) == 0 ? std::string() : "名前" + std::to_string(step);
            list.setName(at, name);
            expected[std::size_t(at)].name = std::move(name);
        } else if (kind < 9) {
            const int from = chance(size);
            const int count = 1 + chance(size - from);
            const int to = chance(size - count + 1);
            list.move(from, count, to);
            std::vector<PayrollEntry> block(expected.begin() + from,
                                            expected.begin() + from + count);
            expected.erase(expected.begin() + from, expected.begin() + from + count);
            expected.insert(expected.begin() + to, block.begin(), block.end());
        } else {
            CashRule rule = list.defaultRule();
            rule.setNisen(!rule.allows(kNisenSlot));
            list.setDefaultRule(rule);
        }
        ASSERT_EQ(entriesOf(list), expected) << "after step " << step;
        ASSERT_EQ(list.people(), std::count_if(expected.begin(), expected.end(),
                                               [](const PayrollEntry& e) {
                                                   return !e.name.empty() || e.amount != 0;
                                               }))
            << "after step " << step;
        expectTallyOfAllRows(list);
        if (HasFatalFailure())
            return;
    }
}

struct MoveCase {
    const char* name;
    int from, count, to;
    const char* order; // the rows a..e after the move
};

class PayrollListMove : public testing::TestWithParam<MoveCase> {};

TEST_P(PayrollListMove, PutsTheBlockWhereItSays)
{
    PayrollList list;
    list.assign({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
    const MoveCase& c = GetParam();
    list.move(c.from, c.count, c.to);
    std::string order;
    for (int i = 0; i < list.size(); ++i)
        order += list.name(i);
    EXPECT_EQ(order, c.order);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PayrollListMove,
                         testing::Values(MoveCase{"OneUp", 2, 1, 1, "acbde"},
                                         MoveCase{"OneDown", 1, 1, 2, "acbde"},
                                         MoveCase{"TwoToTheTop", 3, 2, 0, "deabc"},
                                         MoveCase{"TwoToTheBottom", 0, 2, 3, "cdeab"},
                                         MoveCase{"InPlace", 1, 3, 1, "abcde"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PayrollList, TheSwitchTakesTheTwoThousandYenNoteOutOfEveryRow)
{
    PayrollList list;
    list.assign({{"a", 4000}, {"b", 2000}});
    EXPECT_EQ(list.tally().count(kNisenSlot), 3);
    list.setDefaultRule(CashRule::fromNisenSwitch(false));
    EXPECT_EQ(list.tally().count(kNisenSlot), 0);
    EXPECT_EQ(list.tally().count(3), 6); // six 1,000 yen notes instead
    EXPECT_EQ(list.row(0).breakdown.count(kNisenSlot), 0);
    EXPECT_EQ(list.tally().totalAmount(), 6000);
}

TEST(PayrollList, TalliesRowsBeyondWhatAnAmountCanHold)
{
    PayrollList list;
    list.assign(std::vector<PayrollEntry>(100, {"x", kMaxEntryAmount}));
    EXPECT_EQ(list.tally().totalAmount(), std::int64_t(kMaxEntryAmount) * 100);
    EXPECT_EQ(list.tally().count(0), std::int64_t(9999) * 100);
}

// ソ, 表 and 能 end in the byte 0x5C in CP932: written as they are, never
// escaped or cut.
TEST(PayrollFile, WritesTheHeaderQuotedNamesAndCrlfInEitherEncoding)
{
    PayrollList list;
    list.assign({{"ソニア 表能", 215400}, {"鈴木, 一郎", 0}, {"\"愛称\"", 12}});
    const EncodedFile utf8 = payrollFile(list, FileEncoding::Utf8Bom);
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(utf8.bytes, "\xEF\xBB\xBF"
                          "氏名,支給額\r\n"
                          "ソニア 表能,215400\r\n"
                          "\"鈴木, 一郎\",0\r\n"
                          "\"\"\"愛称\"\"\",12\r\n");

    const EncodedFile cp932 = payrollFile(list, FileEncoding::Cp932);
    ASSERT_TRUE(cp932.ok());
    const std::string expected = "\x8E\x81\x96\xBC,\x8E\x78\x8B\x8B\x8A\x7A\r\n"
                                 "\x83\x5C\x83\x6A\x83\x41 \x95\x5C\x94\x5C,215400\r\n";
    EXPECT_EQ(cp932.bytes.substr(0, expected.size()), expected);
}

TEST(PayrollFile, NamesTheRowShiftJisCannotHoldAndWritesNothing)
{
    PayrollList list;
    list.assign({{"山田", 1}, {"𠮷田 花子", 2}, {"髙橋", 3}});
    const EncodedFile file = payrollFile(list, FileEncoding::Cp932);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.unencodableRow, 1);
    EXPECT_EQ(file.unencodableCharacter, "𠮷");
    EXPECT_TRUE(file.bytes.empty());
}

TEST(KinshuTable, HasEveryColumnTheTotalsAndTheBankOrder)
{
    PayrollList list(CashRule::fromNisenSwitch(false));
    list.assign({{"山田", 12345}, {"=SUM(A1)", 2000}});
    EXPECT_EQ(kinshuTableCsv(list),
              "\xEF\xBB\xBF"
              "No,氏名,金額,一万円,五千円,二千円,千円,五百円,百円,五十円,十円,五円,一円,枚数\r\n"
              "1,山田,12345,1,0,-,2,0,3,0,4,1,0,11\r\n"
              // A name a spreadsheet would run is written as text.
              "2,'=SUM(A1),2000,0,0,-,2,0,0,0,0,0,0,2\r\n"
              ",合計枚数,,1,0,-,4,0,3,0,4,1,0,13\r\n"
              ",合計金額,14345,10000,0,-,4000,0,300,0,40,5,0,\r\n"
              ",帯封・棒金,,0,0,-,0,0,0,0,0,0,0,\r\n"
              ",バラ,,1,0,-,4,0,3,0,4,1,0,13\r\n");
}

CashRule ruleOf(std::string_view text)
{
    const RuleReading reading = readRuleText(text);
    EXPECT_TRUE(reading.ok()) << text;
    return reading.rule;
}

CashStock stockOf(std::string_view text)
{
    const StockReading reading = readStockText(text);
    EXPECT_TRUE(reading.ok()) << text;
    return reading.stock;
}

// What the core pays for the list's rows, afresh: from the stock in list
// order with the bank order (planStock), or each row on its own.
void expectPaidAsTheCorePays(const PayrollList& list)
{
    ASSERT_TRUE(list.upToDate());
    std::vector<PayoutRow> rows;
    for (int i = 0; i < list.size(); ++i)
        rows.push_back({list.row(i).amount, list.ruleOf(i)});
    WideTally tally;
    std::int64_t shortRows = 0;
    std::int64_t coinLimitRows = 0;
    if (list.stock()) {
        const StockPlan plan = planStock(rows, *list.stock());
        // What the safe holds at each row's turn, replayed here from the
        // pieces each row got and the pieces fetched for it.
        CashStock left = *list.stock();
        for (int i = 0; i < list.size(); ++i) {
            const PaidRow& paid = plan.rows[std::size_t(i)];
            const RowStatus status = !paid.payment.paid() ? RowStatus::Unpayable
                                     : paid.fromBank()    ? RowStatus::ShortOfStock
                                                          : RowStatus::Paid;
            const PayrollListRow& row = list.row(i);
            ASSERT_EQ(row.breakdown, paid.payment.pieces) << "row " << i;
            ASSERT_EQ(row.status, status) << "row " << i;
            const AmountBreakdown fetched =
                status == RowStatus::ShortOfStock ? row.problem->fetched : AmountBreakdown{};
            if (status == RowStatus::ShortOfStock) {
                ASSERT_EQ(row.problem->failed, paid.shortfall);
                ASSERT_EQ(row.problem->reason, paid.bank);
                ASSERT_EQ(fetched, paid.payment.fromBank);
            }
            // The marks say the truth about the pieces: a row is marked when
            // and only when what remained does not hold its pieces; marked,
            // nothing within the coin limit could pay it from what remained,
            // and the reason is the coin limit when the stock alone could pay
            // it beyond the limit.
            if (status != RowStatus::Unpayable) {
                const CashRule& rule = list.ruleOf(i);
                ASSERT_EQ(status == RowStatus::ShortOfStock, !left.covers(row.breakdown))
                    << "row " << i;
                if (status == RowStatus::ShortOfStock) {
                    ASSERT_FALSE(solvePayment(row.amount, withinLegalTender(rule), left).paid())
                        << "row " << i;
                    ASSERT_EQ(row.problem->reason == BankReason::CoinLimit,
                              solvePayment(row.amount, rule, left).paid())
                        << "row " << i;
                    coinLimitRows += row.problem->reason == BankReason::CoinLimit;
                }
                left.add(fetched);
                left.take(row.breakdown);
            }
            shortRows += status == RowStatus::ShortOfStock;
            tally.add(paid.payment.pieces);
        }
        ASSERT_EQ(list.bankOrder(), plan.order);
        ASSERT_EQ(list.remaining(), plan.leftAfterOrder);
        ASSERT_EQ(list.remaining(), left);
        // The safe, less what it has left, plus the order: the pieces paid.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!list.stock()->isUnlimited(slot)) {
                ASSERT_EQ(list.stock()->count(slot) - list.remaining().count(slot) +
                              list.bankOrder().count(slot),
                          tally.count(slot))
                    << "slot " << slot;
            }
        }
    } else {
        for (int i = 0; i < list.size(); ++i) {
            const Payment paid =
                solvePayment(rows[std::size_t(i)].amount, rows[std::size_t(i)].rule);
            ASSERT_EQ(list.row(i).breakdown, paid.pieces) << "row " << i;
            ASSERT_EQ(list.row(i).status == RowStatus::Unpayable, !paid.paid()) << "row " << i;
            tally.add(paid.pieces);
        }
        ASSERT_EQ(list.bankOrder(), BankOrder(tally));
    }
    ASSERT_EQ(list.rowsShortOfStock(), shortRows);
    ASSERT_EQ(list.rowsKeptToTheCoinLimit(), coinLimitRows);
    std::int64_t over = 0;
    for (int i = 0; i < list.size(); ++i)
        over += legalTenderMask(list.row(i).breakdown) != 0;
    ASSERT_EQ(list.rowsOverLegalTender(), over);
    for (int slot = 0; slot < kSlotCount; ++slot)
        ASSERT_EQ(list.tally().count(slot), tally.count(slot)) << "slot " << slot;
}

// Edits of every kind, with the rows paid only part of the way between them:
// once paid up, every row, the tally, the stock left and the bank order are
// what the core gives for the list as it stands. Several hundred rows, so
// that edits restart from saved states, and a small stock that runs out.
TEST(PayrollList, WithAStockTheRowsArePaidInListOrderAsTheCorePaysThem)
{
    std::mt19937 random(15014);
    auto chance = [&](int n) { return int(random() % unsigned(n)); };
    const std::array<CashRule, 5> rules{CashRule(), ruleOf("exclude=1000,500"),
                                        ruleOf("min=1000:5"), ruleOf("only=10000,100,10"),
                                        ruleOf("exclude=10000 max=5000:1")};
    const std::array<std::optional<CashStock>, 3> stocks{
        std::nullopt,
        stockOf("10000,2000\n5000,300\n2000,100\n1000,400\n500,200\n100,900\n"
                "50,100\n10,600\n5,100\n1,*\n"),
        stockOf("10000,*\n1000,40\n")};
    auto anyEntry = [&](int step) {
        return PayrollEntry{"r" + std::to_string(step), Amount(random() % 400'000),
                            rules[std::size_t(chance(5) < 3 ? 0 : chance(5))]};
    };

    PayrollList list;
    std::vector<PayrollEntry> initial;
    for (int i = 0; i < 700; ++i)
        initial.push_back(anyEntry(i));
    list.assign(initial);
    list.setStock(stocks[1]);
    for (int step = 0; step < 240; ++step) {
        const int size = list.size();
        switch (chance(9)) {
        case 0:
            list.insert(chance(size + 1), {anyEntry(step), anyEntry(step)});
            break;
        case 1:
            if (size > 2)
                list.remove(chance(size - 1), 2);
            break;
        case 2: {
            if (chance(4) == 0) {
                // A sort: the rows in a new order, the stock's turn with them.
                std::vector<int> order(std::size_t(size), 0);
                for (int i = 0; i < size; ++i)
                    order[std::size_t(i)] = i;
                std::shuffle(order.begin() + chance(size), order.end(), random);
                list.permute(order);
                break;
            }
            const int from = chance(size);
            const int count = 1 + chance(std::min(size - from, 40));
            list.move(from, count, chance(size - count + 1));
            break;
        }
        case 3:
            list.setRule(chance(size), rules[std::size_t(chance(5))]);
            break;
        case 4:
            if (chance(4) == 0)
                list.setDefaultRule(rules[std::size_t(chance(3))]);
            else if (chance(3) == 0)
                list.setStock(stocks[std::size_t(chance(3))]);
            break;
        default:
            list.setAmount(chance(size), Amount(random() % 400'000));
            break;
        }
        list.work(chance(4) == 0 ? list.size() : chance(600));
        if (list.upToDate() || chance(3) == 0) {
            list.finish();
            expectPaidAsTheCorePays(list);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "after step " << step;
                return;
            }
        }
    }
}

// The two rows greedy gets wrong: from a stock with one 5,000 and three 2,000
// yen notes and no 1,000s, and with the 1,000 and the 500 excluded.
TEST(PayrollList, PaysTheRowsGreedyCannot)
{
    PayrollList list;
    list.assign({{"在庫", 6000}, {"指定", 8000, ruleOf("exclude=1000,500")}});
    EXPECT_EQ(list.row(1).breakdown, (AmountBreakdown{{0, 0, 4, 0, 0, 0, 0, 0, 0, 0}}));
    list.setStock(stockOf("5000,1\n2000,7\n"));
    list.finish();
    EXPECT_EQ(list.row(0).breakdown, (AmountBreakdown{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(list.row(0).status, RowStatus::Paid);
    EXPECT_EQ(list.row(1).breakdown, (AmountBreakdown{{0, 0, 4, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(list.remaining().count(1), 1);
    EXPECT_TRUE(list.bankOrder().empty());
    // What is left cannot make 10,000 yen without the 1,000 and the 500: the
    // fewest pieces to fetch are one 10,000 yen note.
    list.setAmount(1, 10000);
    list.finish();
    EXPECT_EQ(list.row(1).status, RowStatus::ShortOfStock);
    EXPECT_EQ(list.rowsShortOfStock(), 1);
    EXPECT_EQ(list.bankOrder().totalPieces(), 1);
    EXPECT_EQ(list.bankOrder().count(0), 1);
    EXPECT_EQ(describeFailure(list.row(1).problem->failed), "在庫が足りません: 一万円 1 枚");
    // 12,000 yen is the fetched note and a 2,000 from the safe: what the safe
    // has left counts that note as taken.
    list.setAmount(1, 12000);
    list.finish();
    EXPECT_EQ(list.row(1).status, RowStatus::ShortOfStock);
    EXPECT_EQ(list.row(1).breakdown, (AmountBreakdown{{1, 0, 1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(list.bankOrder().totalPieces(), 1);
    EXPECT_EQ(list.remaining().count(1), 1);
    EXPECT_EQ(list.remaining().count(2), 3);
}

// An empty row is no person: the file leaves it out, and the sheet's settings
// go on the first row it writes.
TEST(PayrollFile, LeavesOutBlankRows)
{
    PayrollList list;
    list.assign({{}, {"山田", 6000}, {}, {"", 3000}, {}});
    EXPECT_EQ(list.people(), 2);
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF"
                                                              "氏名,支給額\r\n"
                                                              "山田,6000\r\n"
                                                              ",3000\r\n");
    list.setDefaultRule(ruleOf("exclude=2000"));
    list.setRule(0, ruleOf("exclude=10000")); // a rule alone makes no person
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF"
                                                              "氏名,支給額,既定の金種指定\r\n"
                                                              "山田,6000,exclude=2000\r\n"
                                                              ",3000,\r\n");
    list.assign({{}, {}});
    EXPECT_EQ(list.people(), 0);
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes, "\xEF\xBB\xBF"
                                                              "氏名,支給額,既定の金種指定\r\n"
                                                              ",0,exclude=2000\r\n");
    // A transfer alone is someone paid, name or not; taken away, the row is
    // empty again.
    PayrollEntry transfer;
    transfer.transfer = 5000;
    list.set(1, transfer);
    EXPECT_EQ(list.people(), 1);
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes,
              "\xEF\xBB\xBF"
              "氏名,現金支給額,振込額,支払区分,既定の金種指定\r\n"
              ",0,5000,振込,exclude=2000\r\n");
    list.set(1, PayrollEntry{});
    EXPECT_EQ(list.people(), 0);
}

// The sheet's own columns, written only when used, read back by titles.
TEST(PayrollFile, RulesTheDefaultRuleAndTheStockReadBack)
{
    PayrollList list;
    list.assign({{"山田", 6000}, {"佐藤", 8000, ruleOf("exclude=1000,500")}});
    EXPECT_EQ(payrollFile(list, FileEncoding::Utf8Bom).bytes,
              "\xEF\xBB\xBF"
              "氏名,支給額,金種指定,既定の金種指定\r\n"
              "山田,6000,,\r\n"
              "佐藤,8000,\"exclude=1000,500\",\r\n");
    list.setDefaultRule(ruleOf("exclude=2000"));
    list.setStock(stockOf("5000,1\n2000,3\n1,*\n"));
    const std::string bytes = payrollFile(list, FileEncoding::Utf8Bom).bytes;
    EXPECT_EQ(bytes.substr(0, bytes.find("佐藤")),
              "\xEF\xBB\xBF"
              "氏名,支給額,金種指定,既定の金種指定,在庫\r\n"
              "山田,6000,,exclude=2000,\"10000,0\r\n5000,1\r\n2000,3\r\n1000,0\r\n500,0\r\n"
              "100,0\r\n50,0\r\n10,0\r\n5,0\r\n1,*\"\r\n");

    for (const FileEncoding encoding : {FileEncoding::Utf8Bom, FileEncoding::Cp932}) {
        SheetColumnsReader columns;
        ReadOptions options;
        columns.prepare(options);
        std::vector<PayrollEntry> read;
        ReadEvents events;
        std::string problem;
        events.row = [&](const PayrollRow& row) {
            std::optional<PayrollEntry> entry = columns.take(row, problem);
            ASSERT_TRUE(entry) << problem;
            entry->name = row.names.at(0);
            read.push_back(*entry);
        };
        std::FILE* in = test::streamOf(payrollFile(list, encoding).bytes);
        const ReadResult result = readPayroll(in, options, events);
        std::fclose(in);
        ASSERT_EQ(result.status, ReadStatus::Done);
        EXPECT_EQ(read, list.entries(0, list.size()));
        EXPECT_EQ(columns.defaultRule(result.shape), list.defaultRule());
        EXPECT_EQ(columns.stock(result.shape), list.stock());
    }

    // A plain payroll file has none of them.
    SheetColumnsReader columns;
    ReadOptions options;
    columns.prepare(options);
    std::FILE* in = test::streamOf("氏名,支給額\r\n山田,1\r\n");
    const ReadResult result = readPayroll(in, options, {});
    std::fclose(in);
    EXPECT_EQ(columns.defaultRule(result.shape), std::nullopt);
    EXPECT_EQ(columns.stock(result.shape), std::nullopt);
}

struct BadCellCase {
    const char* name;
    const char* file;
    const char* reason; // part of the problem told
};

class PayrollFileBadCell : public testing::TestWithParam<BadCellCase> {};

TEST_P(PayrollFileBadCell, IsABadLineThatSaysWhy)
{
    SheetColumnsReader columns;
    ReadOptions options;
    columns.prepare(options);
    std::vector<std::string> problems;
    ReadEvents events;
    events.row = [&](const PayrollRow& row) {
        std::string problem;
        if (!columns.take(row, problem))
            problems.push_back(std::to_string(row.line) + ": " + problem);
    };
    std::FILE* in = test::streamOf(GetParam().file);
    ASSERT_EQ(readPayroll(in, options, events).status, ReadStatus::Done);
    std::fclose(in);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(GetParam().reason), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cells, PayrollFileBadCell,
    testing::Values(BadCellCase{"Rule", "氏名,支給額,金種指定\n山田,1,exclude=3\n",
                                "2: 金種指定として読めない行"},
                    BadCellCase{"DefaultRule", "氏名,支給額,既定の金種指定\n山田,1,min=1\n",
                                "既定の金種指定として読めない行"},
                    BadCellCase{"Stock", "氏名,支給額,在庫\n山田,1,\"10000,1\n7,2\"\n",
                                "セルの 2 行目"},
                    BadCellCase{"StockTwice", "氏名,支給額,在庫\n山田,1,\"1,1\"\n佐藤,2,\"1,2\"\n",
                                "3: 在庫は一つのセルにだけ書きます (2 行目にもあります)"}),
    [](const auto& test) { return std::string(test.param.name); });

// Rows their rule cannot pay are not in the 金種表; with a stock, the bank
// order is what the stock lacks.
TEST(KinshuTable, LeavesOutRowsThatCannotBePaidAndOrdersWhatTheStockLacks)
{
    PayrollList list;
    list.assign({{"山田", 3000}, {"佐藤", 1234, ruleOf("only=1000")}});
    list.setStock(stockOf("1000,1\n"));
    list.finish();
    const std::string csv = kinshuTableCsv(list);
    EXPECT_EQ(csv.find("佐藤"), std::string::npos);
    // The stock's one 1,000 yen note and a 2,000 yen note fetched.
    EXPECT_NE(csv.find("\r\n1,山田,3000,0,0,1,1,0,0,0,0,0,0,2\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n,バラ,,0,0,1,0,0,0,0,0,0,0,1\r\n"), std::string::npos) << csv;
}

} // namespace
} // namespace tallivo::batch
