#pragma once

// The payroll sheet's list: named rows with an amount each, each paid by a
// rule (the row's own 金種指定, else the sheet's default rule) and, when the
// sheet has a stock, from what remains of it; each row's pieces kept beside
// it, and the tally over all rows kept up to date by the difference each
// change makes.
//
// Without a stock every row is paid on its own (solvePayment, on its fast
// path for a greedy rule), so an edit costs the same for ten rows as for a
// hundred thousand. With a stock the rows are paid in list order by the
// core's Payout, as the command pays them with --stock: from what the stock
// has left after the rows above, with what it lacks fetched from the bank.
// An edit then changes the rows after it, so the list marks them pending and
// pays them again in steps the caller runs (work()), starting from the
// nearest saved state above the edit.
// Plain C++: the sheet window adapts it to its table, a printer reads it.

#include "batch/cash_part.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "core/cash_rule.h"
#include "core/cash_solver.h"
#include "core/cash_stock.h"
#include "core/denominations.h"
#include "core/stock_plan.h"

#include "batch/source_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallivo::batch {

// What a row holds of its own: the rest follows from it.
struct PayrollEntry {
    PayrollEntry() = default;
    PayrollEntry(std::string entryName, Amount entryAmount, CashRule entryRule = {})
        : name(std::move(entryName)), amount(entryAmount), rule(std::move(entryRule))
    {
    }

    std::string name;
    Amount amount = 0; // 0 to kMaxEntryAmount: the cash, broken down
    // The row's own 金種指定. The default rule (nothing excluded, no minimum or
    // maximum) stands for none: the row is paid by the sheet's default rule.
    CashRule rule;
    // The row's record in the list's source file (from 1), whose other cells
    // it keeps; 0: a row of the list's own (typed, pasted).
    std::uint32_t record = 0;
    std::string id;         // 社員番号
    std::string department; // 所属
    // How the rest of the pay goes out: the part paid by transfer beside
    // the cash, the 支払区分 the file gave, and whether the file itself split
    // the pay (its cash and transfer columns), which no rule of the sheet's
    // changes.
    Amount transfer = 0;
    PaymentWay way = PaymentWay::Unsaid;
    bool fileSplit = false;

    friend bool operator==(const PayrollEntry&, const PayrollEntry&) = default;
};

enum class RowStatus : std::uint8_t {
    Paid,
    // The row takes pieces from the bank: what remains of the stock when its
    // turn comes cannot pay it, or only with more than 20 coins of a kind
    // (RowProblem::reason says which).
    ShortOfStock,
    // Its rule cannot pay the amount, whatever the stock: no pieces.
    Unpayable,
};

// Why a row is not simply paid, kept only for such rows.
struct RowProblem {
    // The failed payment: describeFailure() says why (Unpayable; ShortOfStock
    // for the reason ShortOfStock: what the stock lacked).
    Payment failed;
    AmountBreakdown fetched; // ShortOfStock: the row's pieces that the bank order brings
    BankReason reason = BankReason::None;
};

// A row as it is paid (made when asked: the list keeps less).
struct PayrollListRow {
    Amount amount = 0;
    std::uint32_t rule = 0;    // the list's own rule of the row; 0: none
    std::uint32_t record = 0;  // its record in the source file; 0: none
    AmountBreakdown breakdown; // the pieces it is paid with (none when Unpayable)
    RowStatus status = RowStatus::Paid;
    // Coin slots with more pieces than legal tender allows, one bit per slot.
    std::uint16_t overLegalTender = 0;
    PaymentWay way = PaymentWay::Unsaid; // as the entry's
    bool fileSplit = false;
    Amount transfer = 0;
    std::shared_ptr<const RowProblem> problem; // for ShortOfStock and Unpayable

    // The pieces of this row's breakdown.
    std::int64_t pieces() const;
    // Whether the row says how its pay goes out (a 支払区分, a transfer).
    bool saysPayment() const { return way != PaymentWay::Unsaid || transfer > 0; }
    // Nothing in cash where the pay goes out otherwise: no envelope, no
    // receipt line, no slip.
    bool noEnvelope() const { return amount == 0 && saysPayment(); }
};

// The cells of a row that are its own rather than its record's.
enum OwnCell : std::uint8_t { kOwnName = 1, kOwnId = 2, kOwnDepartment = 4 };

class PayrollList {
public:
    // How many rows apart the list keeps the state of the stock, so that an
    // edit pays again from at most this many rows above it.
    static constexpr int kCheckpointRows = 256;

    explicit PayrollList(const CashRule& defaultRule = {});

    int size() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    PayrollListRow row(int index) const;
    // The row's cells: its own where it has them (typed, pasted), else its
    // record's in the source file.
    std::string name(int index) const;
    std::string id(int index) const;
    std::string department(int index) const;
    // Which of them are its own (OwnCell bits).
    std::uint8_t ownCells(int index) const;
    Amount amount(int index) const { return m_rows[std::size_t(index)].amount; }
    std::uint32_t record(int index) const { return m_rows[std::size_t(index)].record; }
    PayrollEntry entry(int index) const;
    std::vector<PayrollEntry> entries(int first, int count) const;

    // The row's own rule (the default CashRule when it has none), and the rule
    // it is paid by.
    const CashRule& ownRule(int index) const { return m_rules[m_rows[std::size_t(index)].rule]; }
    bool hasOwnRule(int index) const { return m_rows[std::size_t(index)].rule != 0; }
    const CashRule& ruleOf(int index) const;

    // The pieces summed over all rows as they are paid: exact for any number
    // of rows once up to date. Rows that cannot be paid add nothing.
    const WideTally& tally() const { return m_tally; }
    // Whether the 2,000 yen note's column shows figures: some row may be paid
    // with the note, by the default rule or by its own.
    bool nisenColumn() const { return m_defaultRule.allows(kNisenSlot) || m_ownRulesWithNisen > 0; }

    void setName(int index, std::string name);
    // Amounts below zero count as zero, as the breakdown treats them.
    void setAmount(int index, Amount amount);
    void setRule(int index, const CashRule& rule);
    void set(int index, PayrollEntry entry);

    // Inserts the entries before `index` (size() appends).
    void insert(int index, const std::vector<PayrollEntry>& entries);
    // Removes `count` rows from `index` and gives them back, for an undo.
    std::vector<PayrollEntry> remove(int index, int count);
    // Moves `count` rows starting at `from` so that the first of them ends up
    // at `to` (an index into the list as it is after the move).
    void move(int from, int count, int to);
    // Puts the rows in a new order: row `at` becomes the row that was
    // order[at]. `order` holds every index once.
    void permute(const std::vector<int>& order);
    void assign(const std::vector<PayrollEntry>& entries);
    void clear() { assign({}); }

    // The file the rows were read from (source_file.h), whose records the
    // entries name; nothing for a list of its own. Setting it empties the list.
    const std::shared_ptr<const SourceFile>& source() const { return m_source; }
    void setSource(std::shared_ptr<const SourceFile> source);
    // A row of its record, as read: its cells are the record's; `split`, how
    // its pay goes out (its amount the cash part).
    void appendRecord(std::uint32_t record, Amount amount, const CashRule& rule = {},
                      const PaySplit* split = nullptr, bool fileSplit = false);
    void reserve(std::size_t rows) { m_rows.reserve(rows); }

    // The rule of every row without its own.
    const CashRule& defaultRule() const { return m_defaultRule; }
    void setDefaultRule(const CashRule& rule);

    // The safe's notes and coins the rows are paid from, in list order;
    // nothing: no stock, every row paid on its own and the bank order is all
    // the pieces.
    const std::optional<CashStock>& stock() const { return m_stock; }
    void setStock(std::optional<CashStock> stock);

    // With a stock, the rows from pendingFrom() on are not paid yet since the
    // last change: they show their earlier pieces, and the tally counts those.
    int pendingFrom() const { return m_stock ? m_pendingFrom : size(); }
    bool upToDate() const { return pendingFrom() >= size(); }
    bool isPending(int index) const { return index >= pendingFrom(); }
    // Pays up to `rows` pending rows, in order; the rows done, [first, end).
    std::pair<int, int> work(int rows);
    void finish() { work(size()); }

    // Up to date: the bank order. With a stock what it lacks (what
    // BankOrderPlanner fetched), else all the pieces of the tally.
    BankOrder bankOrder() const;
    // With a stock, up to date: what the stock has left once the bank order is
    // fetched and every row is paid, so that the stock, less this, plus the
    // order is what the rows are paid with.
    const CashStock& remaining() const { return m_remaining; }
    // Rows that take pieces from the bank, and those among them that the
    // stock could pay only beyond the legal-tender limit.
    std::int64_t rowsShortOfStock() const { return m_shortRows; }
    std::int64_t rowsKeptToTheCoinLimit() const { return m_coinLimitRows; }
    std::int64_t unpayableRows() const { return m_unpayableRows; }
    // Rows paid with more coins of a kind than legal tender allows.
    std::int64_t rowsOverLegalTender() const { return m_overLegalTenderRows; }
    // Who is paid how: the cash and the transfers of every row, those
    // without an envelope. Counted over the rows when asked.
    PaymentTally payments() const;
    // Whether any row says how its pay goes out.
    bool hasPayments() const;
    // A row with a name, an amount or a say in how it is paid: an empty row
    // someone inserted is no person, counted, printed or saved as none,
    // whatever 金種指定 it was given.
    bool isPerson(int index) const { return !isBlank(m_rows[std::size_t(index)]); }
    // The rows that are people: all but the blank ones.
    int people() const { return size() - int(m_blankRows); }

private:
    // Where paying in list order stands before a row.
    using Serving = Payout;

    // What a row's pieces are: none yet, the greedy breakdown of its amount
    // (without or with the 2,000 yen note: most rows, so nothing is kept for
    // them), or kept in `paid`.
    enum class Pieces : std::uint8_t { None, Greedy, GreedyNisen, Kept };
    struct Paid {
        AmountBreakdown breakdown;
        std::shared_ptr<const RowProblem> problem;
    };
    struct Cells {
        std::string name;
        std::string id;
        std::string department;
        std::uint8_t own = 0;
    };
    // A row as kept: 40 bytes, and its record's bytes in the source file.
    struct Stored {
        std::int32_t amount = 0;
        std::uint32_t rule = 0;
        std::uint32_t record = 0;
        std::int32_t transfer = 0;
        std::uint16_t overLegalTender = 0;
        RowStatus status = RowStatus::Paid;
        Pieces pieces = Pieces::None;
        PaymentWay way = PaymentWay::Unsaid;
        bool fileSplit = false;
        std::unique_ptr<Paid> paid;   // Kept, ShortOfStock and Unpayable
        std::unique_ptr<Cells> cells; // the row's own cells
    };

    Stored makeRow(const PayrollEntry& entry);
    // The name last: a row of a file has its name to be read from its record.
    bool isBlank(const Stored& row) const
    {
        return row.amount == 0 && row.transfer == 0 && row.way == PaymentWay::Unsaid &&
               nameOf(row).empty();
    }
    std::string nameOf(const Stored& row) const;
    void setCells(Stored& row, const PayrollEntry& entry);
    AmountBreakdown breakdownOf(const Stored& row) const;
    // Keeps the row's pieces as they are, for a change of its amount that
    // pays it again later.
    void keepPieces(Stored& row);
    std::uint32_t ruleId(const CashRule& rule);
    void countRule(std::uint32_t rule, int by);
    // Pays one row on its own (no stock), or from `serving` (a stock);
    // `before` is what it was paid with.
    void pay(Stored& row, Serving* serving, const AmountBreakdown& before);
    void pay(Stored& row, Serving* serving) { pay(row, serving, breakdownOf(row)); }
    void settle(Stored& row, const AmountBreakdown& before, const PaidRow& paid);
    // Counts the row's marks in the list's counts, or takes them out (-1).
    void count(const Stored& row, int by);
    void unsettle(const Stored& row);
    // With a stock: the rows from `index` on are to be paid again.
    void invalidateFrom(int index);
    void restartServing();

    std::shared_ptr<const SourceFile> m_source;
    std::vector<Stored> m_rows;
    WideTally m_tally;
    CashRule m_defaultRule;
    std::vector<CashRule> m_rules{CashRule()};
    std::unordered_map<std::string, std::uint32_t> m_ruleIds;
    std::int64_t m_ownRulesWithNisen = 0; // rows whose own rule allows the note
    std::int64_t m_shortRows = 0;
    std::int64_t m_coinLimitRows = 0;
    std::int64_t m_unpayableRows = 0;
    std::int64_t m_overLegalTenderRows = 0;
    std::int64_t m_blankRows = 0;

    std::optional<CashStock> m_stock;
    int m_pendingFrom = 0;
    std::optional<Serving> m_serving;   // before row m_pendingFrom
    std::vector<Serving> m_checkpoints; // before rows 0, kCheckpointRows, ...
    BankOrder m_order;                  // the planner's, when last up to date
    CashStock m_remaining;              // the planner's, when last up to date
};

} // namespace tallivo::batch
