/*
 * Does the arithmetic of a cash count: what should be there, how far the count is from it, and
 * which pieces stay as the float. workOutCount ties the steps together: it settles the expected
 * figure, compares the count with it, then runs one of the two float planners. A float per
 * denomination needs no more than a comparison slot by slot, while a float given as an amount asks
 * the payment solver which counts can still make it exactly. changeOrderFor is a separate step,
 * working from two lists of pieces.
 */
#include "core/cash_count.h"

#include "core/amount_text.h"
#include "core/bank_order.h"
#include "core/cash_rule.h"
#include "core/cash_solver.h"

#include <algorithm>

namespace tallivo {

std::int64_t totalPieces(const PieceCounts& pieces)
{
    std::int64_t total = 0;
    for (std::int64_t p : pieces)
        total += p;
    return total;
}

std::int64_t totalValue(const PieceCounts& pieces)
{
    std::int64_t total = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        total += pieces[slot] * kDenominations[slot].faceValue;
    return total;
}

bool CashCount::set(int slot, std::int64_t loose, std::int64_t packs)
{
    // Dividing the room left, instead of multiplying the packs, keeps a huge pack count from
    // overflowing before it is refused. Both figures are checked before any member changes, so a
    // refused call leaves loose, packs and pieces agreeing with each other.
    if (loose < 0 || packs < 0 || loose > kMaxPieces ||
        packs > (kMaxPieces - loose) / piecesPerBundle(slot))
        return false;
    m_loose[slot] = loose;
    m_packs[slot] = packs;
    m_pieces[slot] = loose + packs * piecesPerBundle(slot);
    return true;
}

CashStock CashCount::stock() const
{
    CashStock stock = CashStock::empty();
    for (int slot = 0; slot < kSlotCount; ++slot)
        stock.setCount(slot, m_pieces[slot]);
    return stock;
}

ExpectedReading expectedAmount(const ExpectedCash& parts)
{
    ExpectedReading reading;
    // Holding each part to 10^17 first means the sum below reaches at most 2 × 10^17, which fits
    // in 64 bits.
    for (std::int64_t part : {parts.openingFund, parts.cashSales, parts.payouts}) {
        if (part < 0 || part > kMaxCountYen) {
            reading.error = "金額が範囲を超えています";
            return reading;
        }
    }
    const std::int64_t amount = parts.openingFund + parts.cashSales - parts.payouts;
    if (amount < 0) {
        reading.error = "支払が準備金と売上の合計を超えています";
        return reading;
    }
    if (amount > kMaxCountYen) {
        reading.error = "金額が範囲を超えています";
        return reading;
    }
    reading.amount = amount;
    return reading;
}

Discrepancy compareWithExpected(std::int64_t counted, std::int64_t expected)
{
    Discrepancy d;
    d.difference = counted - expected;
    d.balance = d.difference > 0   ? Balance::Over
                : d.difference < 0 ? Balance::Short
                                   : Balance::Even;
    return d;
}

std::string_view balanceName(Balance balance)
{
    switch (balance) {
    case Balance::Over:
        return "過剰";
    case Balance::Short:
        return "不足";
    case Balance::Even:
        break;
    }
    // Even leaves the switch and lands here, so the function returns a name on every path.
    return "ぴったり";
}

std::string describeDiscrepancy(const Discrepancy& discrepancy)
{
    // The display pattern writes zero as the empty text, so an even count gets the bare word and
    // no figure.
    if (discrepancy.balance == Balance::Even)
        return std::string(balanceName(Balance::Even));
    // The word carries the sign, so the figure is the magnitude: a difference of -500 reads "不足
    // 500 円".
    return std::string(balanceName(discrepancy.balance)) + " " +
           formatAmount(discrepancy.magnitude(), kDisplayPattern) + " 円";
}

FloatPlan keepFloatCounts(const CashCount& count, const PieceCounts& target)
{
    FloatPlan plan;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (target[slot] < 0 || target[slot] > CashCount::kMaxPieces) {
            // Starting again from an empty plan drops the slots already worked out, so a refused
            // target carries no partial figures.
            plan = FloatPlan{};
            plan.status = FloatStatus::OutOfRange;
            return plan;
        }
        const std::int64_t counted = count.pieces(slot);
        // With a target of 10, 7 counted pieces give kept 7, deposit 0, shortfall 3; 12 counted
        // give kept 10, deposit 2, shortfall 0. Kept plus deposit is the count either way.
        plan.kept[slot] = std::min(counted, target[slot]);
        plan.deposit[slot] = counted - plan.kept[slot];
        plan.shortfall[slot] = target[slot] - plan.kept[slot];
        if (plan.shortfall[slot] > 0)
            plan.status = FloatStatus::Short;
    }
    return plan;
}

namespace {

// Whether `amount` can be made exactly from the counted pieces of the
// denominations larger than `slot` (slot 0 is the largest).
bool payableAbove(std::int64_t amount, int slot, const CashCount& count)
{
    // Nothing left to make counts as payable without asking the solver. For slot 0 there is no
    // larger denomination, so this is the one way to succeed there, and the last count chosen must
    // use up the remainder exactly.
    if (amount == 0)
        return true;
    CashStock larger = CashStock::empty();
    bool any = false;
    for (int s = 0; s < slot; ++s) {
        // A payment of `amount` never holds more than amount / face of a kind.
        const std::int64_t room = std::min(count.pieces(s), amount / kDenominations[s].faceValue);
        larger.setCount(s, room);
        any = any || room > 0;
    }
    return any && solvePayment(Amount(amount), CashRule(), larger).paid();
}

} // namespace

FloatPlan keepFloatAmount(const CashCount& count, std::int64_t target, const PieceCounts& pattern)
{
    FloatPlan plan;
    bool patternSound = true;
    // Negative counts alone are refused here; a pattern count that is too large is cut down to
    // what the target can hold further on.
    for (std::int64_t p : pattern)
        patternSound = patternSound && p >= 0;
    if (target < 0 || target > kMaxFloatAmount || !patternSound) {
        plan.status = FloatStatus::OutOfRange;
        return plan;
    }
    // Pieces the float can never hold go to the bank outright; the solver
    // judges whether the rest can make the target.
    CashStock usable = CashStock::empty();
    std::int64_t usableAmount = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int64_t face = kDenominations[slot].faceValue;
        const std::int64_t room = std::min(count.pieces(slot), target / face);
        usable.setCount(slot, room);
        usableAmount += room * face;
    }
    static_assert(9 * kMaxFloatAmount <= kMaxEntryAmount);
    const CashRule anyPieces;
    // A target of zero skips the solver and goes on to keep nothing and deposit the whole count.
    if (usableAmount < target ||
        !(target == 0 || solvePayment(Amount(target), anyPieces, usable).paid())) {
        plan.status = FloatStatus::Short;
        // The deposit stays at its initial zeros, so kept plus deposit still equals the count.
        plan.kept = count.pieces();
        // usableAmount < target can also mean pieces the float cannot use
        // (a 10,000 yen note for a float of 5,000); the whole count decides.
        const AmountBreakdown missing =
            count.totalAmount() < target
                ? breakDownAmount(Amount(target - count.totalAmount()), true)
                : payWithFetch(Amount(target), anyPieces, count.stock()).fromBank;
        for (int slot = 0; slot < kSlotCount; ++slot)
            plan.shortfall[slot] = missing.counts[slot];
        return plan;
    }

    // The wanted counts: the pattern, scaled down to the target when it is
    // worth more. Each count is first held to what a float of the target
    // could hold, which also keeps the products below within 64 bits.
    PieceCounts wanted{};
    std::int64_t patternValue = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        wanted[slot] = std::min(pattern[slot], target / kDenominations[slot].faceValue);
        patternValue += wanted[slot] * kDenominations[slot].faceValue;
    }
    // The default pattern is worth 33,300 yen, so for a target of 20,000 its ten 1,000 yen notes
    // become 10 * 20,000 / 33,300 = 6 and its rolls of 50 become 30. With a target of zero both
    // sides are zero, and the division is not reached.
    if (patternValue > target) {
        for (std::int64_t& w : wanted)
            w = w * target / patternValue;
    }

    // From the smallest coin up, the count nearest the wanted one that
    // leaves a remainder the larger denominations can still make. The
    // target is payable from the whole count, so some count always does.
    std::int64_t remaining = target;
    std::int64_t largerValue = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        largerValue += usable.count(slot) * kDenominations[slot].faceValue;
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        const std::int64_t face = kDenominations[slot].faceValue;
        // Taking this slot off leaves the usable value of the larger denominations alone, which is
        // what the lower bound needs.
        largerValue -= usable.count(slot) * face;
        const std::int64_t high = std::min(count.pieces(slot), remaining / face);
        // The fewest pieces that leave no more than the larger denominations are worth, rounded
        // up: with 1,000 yen remaining, larger pieces worth 700 and a face of 50, (300 + 49) / 50
        // = 6. Capping it at high keeps low <= high, which std::clamp requires.
        const std::int64_t low =
            std::min(high, std::max<std::int64_t>(0, (remaining - largerValue + face - 1) / face));
        const std::int64_t start = std::clamp(wanted[slot], low, high);
        std::int64_t chosen = -1;
        for (std::int64_t step = 0; chosen < 0 && (start - step >= low || start + step <= high);
             ++step) {
            // Widens the search from the start one step at a time, the smaller count first so that
            // it wins a tie: from 5 the order is 5, 4, 6, 3, 7. The loop ends once both sides have
            // left low..high.
            for (const std::int64_t k : {start - step, start + step}) {
                if (k >= low && k <= high && payableAbove(remaining - k * face, slot, count)) {
                    chosen = k;
                    break;
                }
            }
        }
        plan.kept[slot] = chosen < 0 ? 0 : chosen; // never below 0: see above
        remaining -= plan.kept[slot] * face;
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
        plan.deposit[slot] = count.pieces(slot) - plan.kept[slot];
    return plan;
}

ChangeOrder changeOrderFor(const PieceCounts& stays, const PieceCounts& tomorrow)
{
    ChangeOrder change;
    WideTally lacking;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int64_t have = std::max<std::int64_t>(stays[slot], 0);
        const std::int64_t want = std::max<std::int64_t>(tomorrow[slot], 0);
        AmountBreakdown one;
        one.counts[slot] = 1;
        // At most one of fetch and spare is above zero for a slot: 30 staying against 50 wanted
        // fetches 20 and spares none.
        lacking.add(one, std::max<std::int64_t>(want - have, 0));
        change.spare[slot] = std::max<std::int64_t>(have - want, 0);
    }
    change.fetch = BankOrder(lacking);
    return change;
}

CountSheet workOutCount(const CountInputs& inputs)
{
    CountSheet sheet;
    sheet.inputs = inputs;
    if (inputs.expectedParts) {
        // Parts that fail leave the expected figure empty with their reason; the single figure is
        // not tried in their place.
        const ExpectedReading reading = expectedAmount(*inputs.expectedParts);
        sheet.expected = reading.amount;
        sheet.expectedError = reading.error;
    } else if (inputs.expected) {
        if (*inputs.expected >= 0 && *inputs.expected <= kMaxCountYen)
            sheet.expected = inputs.expected;
        else
            sheet.expectedError = "金額が範囲を超えています";
    }
    // Without a usable expected figure there is no discrepancy, but the float below is still
    // planned, since it depends on the count alone.
    if (sheet.expected)
        sheet.discrepancy = compareWithExpected(inputs.count.totalAmount(), *sheet.expected);
    if (inputs.floatCounts)
        sheet.floatPlan = keepFloatCounts(inputs.count, *inputs.floatCounts);
    else if (inputs.floatAmount)
        sheet.floatPlan = keepFloatAmount(inputs.count, *inputs.floatAmount,
                                          inputs.floatPattern.value_or(kDefaultFloatPattern));
    return sheet;
}

} // namespace tallivo
