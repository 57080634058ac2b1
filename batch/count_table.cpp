/*
 * Turns a count sheet into display text: column captions, a row for each denomination with a
 * totals row after them, and captioned summary lines. The constructor builds everything at once,
 * and afterwards the table is only read. Cell and summary figures pass through two small
 * formatters that apply the chosen style, so the rows and the summary write numbers alike. The
 * float plan is optional, and whether it exists and can be met decides which cells stay empty and
 * which summary lines appear.
 */
#include "batch/count_table.h"

#include "core/amount_text.h"
#include "core/bank_order.h"

namespace tallivo::batch {

std::string CountTable::plain(std::int64_t value)
{
    return std::to_string(value);
}

// An empty result from formatAmount is replaced by "0", so sentences and totals still show a
// figure.
std::string CountTable::grouped(std::int64_t value)
{
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? std::string("0") : text;
}

// The column list is moved into the member first, so the loop has to read m_columns, not the
// parameter. Captions and cells both follow that list, which keeps them aligned. A new Column
// needs a case here and in addRows; without one here the header would be shorter than the rows.
CountTable::CountTable(const CountSheet& sheet, std::vector<Column> columns, Style style)
    : m_columns(std::move(columns)), m_style(style)
{
    for (Column column : m_columns) {
        switch (column) {
        case Column::Name:
            m_header.emplace_back("金種");
            break;
        case Column::Loose:
            m_header.emplace_back("バラ");
            break;
        case Column::Packs:
            m_header.emplace_back("帯封・棒金");
            break;
        case Column::Pieces:
            m_header.emplace_back("枚数");
            break;
        case Column::Value:
            m_header.emplace_back("金額");
            break;
        case Column::Kept:
            m_header.emplace_back("準備金枚数");
            break;
        case Column::Deposit:
            m_header.emplace_back("入金枚数");
            break;
        case Column::KeptValue:
            m_header.emplace_back("準備金額");
            break;
        case Column::DepositValue:
            m_header.emplace_back("入金額");
            break;
        }
    }
    addRows(sheet);
    addSummary(sheet);
}

// The pointer leads into this table's own summary, so it must not outlive the table. Expect
// nullptr for lines that depend on the float or on the parts of the expected amount.
const CountTable::Summary* CountTable::find(Line line) const
{
    for (const Summary& summary : m_summary) {
        if (summary.line == line)
            return &summary;
    }
    return nullptr;
}

// Plain is settled first, so its zeros are written even when blankZero is set. For 1200 it gives
// "1200" and the other styles "1,200"; a zero with blankZero is empty on screen only.
std::string CountTable::number(std::int64_t value, bool blankZero) const
{
    if (m_style == Style::Plain)
        return plain(value);
    if (value == 0 && blankZero && m_style == Style::Screen)
        return {};
    return grouped(value);
}

std::string CountTable::yen(std::int64_t value) const
{
    return m_style == Style::Plain ? plain(value) : grouped(value) + " 円";
}

void CountTable::addRows(const CountSheet& sheet)
{
    const CashCount& count = sheet.count();
    const std::optional<FloatPlan>& plan = sheet.floatPlan;
    // Three situations follow from a plan: it can be met; it cannot but was given per
    // denomination, so its rows still have figures; or it cannot and was given as an amount, so
    // only shortfalls are shown.
    const bool feasible = plan && plan->feasible();
    // A float given as an amount that cannot be kept has no shape: nothing
    // is kept or deposited, only what it lacks is known.
    const bool shapeless = plan && !feasible && !sheet.inputs.floatCounts;

    // Runs one step past the last slot for the totals row. In that step slot is no valid index, so
    // each case must test totals before it looks anything up by slot.
    for (int slot = 0; slot <= kSlotCount; ++slot) {
        const bool totals = slot == kSlotCount;
        Row row;
        row.emphasis = totals;
        for (Column column : m_columns) {
            Cell cell;
            switch (column) {
            case Column::Name:
                cell.text = totals ? std::string("合計") : std::string(kDenominations[slot].name);
                break;
            case Column::Loose:
                // The totals row has no figure here or under packs.
                if (!totals && count.loose(slot) > 0)
                    cell.text = number(count.loose(slot), false);
                break;
            case Column::Packs:
                if (!totals && count.packs(slot) > 0) {
                    cell.text = number(count.packs(slot), false);
                    if (m_style != Style::Plain)
                        cell.text +=
                            kDenominations[slot].kind == DenominationKind::Note ? " 帯" : " 本";
                }
                break;
            case Column::Pieces:
                cell.text =
                    totals ? number(count.totalPieces(), false) : number(count.pieces(slot), true);
                break;
            case Column::Value:
                cell.text =
                    totals ? number(count.totalAmount(), false) : number(count.value(slot), true);
                break;
            case Column::Kept:
                // A row needs just a plan with a shape, but the total needs a plan that can be
                // met. A float given per denomination that falls short therefore shows its pieces
                // without a sum.
                if (totals ? feasible : plan && !shapeless)
                    cell.text = totals ? number(totalPieces(plan->kept), false)
                                       : number(plan->kept[slot], true);
                break;
            case Column::Deposit:
                if (totals) {
                    if (feasible)
                        cell.text = number(totalPieces(plan->deposit), false);
                } else if (plan && plan->shortfall[slot] > 0) {
                    // Tested before the shape of the plan, so a shortfall shows even when nothing
                    // else about the float is known. It takes the place of the deposit figure: "不足
                    // 3" means three pieces are missing.
                    cell.text = "不足 " + number(plan->shortfall[slot], false);
                    cell.shortfall = true;
                } else if (plan && !shapeless) {
                    cell.text = number(plan->deposit[slot], true);
                }
                break;
            case Column::KeptValue:
                // Values appear only for a float that can be met, unlike the piece columns. Ten
                // 500 coins kept give 5000.
                if (feasible)
                    cell.text =
                        totals ? number(plan->keptAmount(), false)
                               : number(plan->kept[slot] * kDenominations[slot].faceValue, true);
                break;
            case Column::DepositValue:
                if (feasible)
                    cell.text =
                        totals ? number(plan->depositAmount(), false)
                               : number(plan->deposit[slot] * kDenominations[slot].faceValue, true);
                break;
            }
            row.cells.push_back(std::move(cell));
        }
        m_rows.push_back(std::move(row));
    }
}

// Lines are added in the order they are shown.
void CountTable::addSummary(const CountSheet& sheet)
{
    // The returned reference points into m_summary and may dangle after the next add, because the
    // vector can reallocate. Finish with one line before adding another.
    auto add = [&](Line line, const char* caption, std::vector<std::string> values) -> Summary& {
        m_summary.push_back(Summary{line, caption, std::move(values)});
        return m_summary.back();
    };
    if (const std::optional<ExpectedCash>& parts = sheet.inputs.expectedParts) {
        add(Line::Opening, "釣銭準備金", {yen(parts->openingFund)});
        add(Line::Sales, "現金売上", {yen(parts->cashSales)});
        add(Line::Payouts, "支払", {yen(parts->payouts)});
    }
    // The error text is used only when there is no figure, and it is flagged as a shortfall. With
    // neither, the line is still added, without a value.
    if (sheet.expected)
        add(Line::Expected, "予定額", {yen(*sheet.expected)});
    else if (!sheet.expectedError.empty())
        add(Line::Expected, "予定額", {sheet.expectedError}).shortfall = true;
    else
        add(Line::Expected, "予定額", {});
    add(Line::Counted, "数えた金額", {yen(sheet.count().totalAmount())});
    Summary& balance = add(Line::Balance, "過不足", {});
    balance.emphasis = true;
    if (const std::optional<Discrepancy>& d = sheet.discrepancy) {
        if (m_style == Style::Plain)
            balance.values = {plain(d->difference), std::string(balanceName(d->balance))};
        else
            balance.values = {describeDiscrepancy(*d)};
    }

    const std::optional<FloatPlan>& plan = sheet.floatPlan;
    // Without a float the summary ends with the balance, and no status line is added.
    if (!plan)
        return;
    // Counts per denomination take precedence over the pattern and the amount. An amount that is
    // not set is written as zero.
    add(Line::FloatMode, "準備金の残し方",
        {sheet.inputs.floatCounts ? std::string("金種ごと")
         : sheet.inputs.floatPattern
             ? yen(sheet.inputs.floatAmount.value_or(0)) + " を店の準備金の形で"
             : yen(sheet.inputs.floatAmount.value_or(0)) + " を小銭と千円札で"});
    // Filled by the case that applies and added once at the end. Its figures are grouped in every
    // style, the plain one included, since it is a sentence.
    std::string status;
    switch (plan->status) {
    case FloatStatus::Kept:
        add(Line::Kept, "準備金", {yen(plan->keptAmount())});
        add(Line::Deposit, "入金額", {yen(plan->depositAmount())}).emphasis = true;
        status = "入金 " + grouped(plan->depositAmount()) + " 円、準備金 " +
                 grouped(plan->keptAmount()) + " 円";
        break;
    // Adds a line for each lacking denomination and joins the same facts into the status. One 一万円
    // and two 五千円 lacking read "一万円が 1 枚、五千円が 2 枚足りません".
    case FloatStatus::Short: {
        add(Line::Kept, "準備金", {"残せません"}).shortfall = true;
        std::string lacking;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (plan->shortfall[slot] == 0)
                continue;
            const std::string name(kDenominations[slot].name);
            // The caption is set through the reference because add takes a C string and this one
            // is composed.
            Summary& line = add(Line::Lacking, "", {number(plan->shortfall[slot], false) + " 枚"});
            line.caption = name + " 不足";
            line.shortfall = true;
            line.slot = slot;
            lacking += (lacking.empty() ? "" : "、") + name + "が " +
                       grouped(plan->shortfall[slot]) + " 枚";
        }
        status = "準備金を残せません: " + lacking + "足りません";
        break;
    }
    // The amount is above the limit, so there are no lacking lines to list, and as in the short
    // case no deposit line is added.
    case FloatStatus::OutOfRange:
        add(Line::Kept, "準備金", {"残せません"}).shortfall = true;
        status = "残す金額は " + grouped(kMaxFloatAmount) + " 円までです";
        break;
    }
    add(Line::Status, "準備金と入金", {status}).shortfall = !plan->feasible();
}

} // namespace tallivo::batch
