#include "core/cash_solver.h"

#include "core/amount_text.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tallivo {

namespace {

using Wide = std::int64_t;
using Wides = std::array<Wide, kSlotCount>;

constexpr Wide kBig = std::numeric_limits<Wide>::max() / 4;

constexpr Wides kFace = [] {
    Wides faces{};
    for (int slot = 0; slot < kSlotCount; ++slot)
        faces[slot] = kDenominations[slot].faceValue;
    return faces;
}();

// The method below leans on the decimal structure of the faces: apart from the
// 2,000 yen note each face divides the next larger one, and the 2,000 yen note
// sits between 1,000 and 10,000, both of which it divides or is divided by.
static_assert(kFace[0] == 10000 && kFace[1] == 5000 && kFace[2] == 2000 && kFace[3] == 1000 &&
              kFace[4] == 500 && kFace[5] == 100 && kFace[6] == 50 && kFace[7] == 10 &&
              kFace[8] == 5 && kFace[9] == 1 && kNisenSlot == 2);

// The amount left once the rule's minimums are set aside, or the rule's own
// reason for refusing the amount.
struct Prepared {
    PaymentFailure failure = PaymentFailure::None;
    Wide yen = 0;
    int slot = -1;
    Wide rest = 0;    // the amount beyond the minimums
    Wide unit = 0;    // the largest unit every allowed face is a multiple of
    Wide maxRest = 0; // how much beyond the minimums the maximums allow (kBig: no limit)
};

Prepared prepare(Amount amount, const CashRule& rule)
{
    Prepared p;
    if (amount < 0 || amount > kMaxEntryAmount) {
        p.failure = PaymentFailure::AmountOutOfRange;
        return p;
    }
    if (const std::optional<int> slot = rule.firstConflict()) {
        p.failure = PaymentFailure::RuleConflict;
        p.slot = *slot;
        return p;
    }
    Wide minimums = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!rule.allows(slot))
            continue;
        p.unit = std::gcd(p.unit, kFace[slot]);
        minimums += Wide{rule.minCount(slot)} * kFace[slot];
        if (p.maxRest != kBig) {
            p.maxRest =
                rule.hasMaximum(slot)
                    ? p.maxRest + Wide{rule.maxCount(slot) - rule.minCount(slot)} * kFace[slot]
                    : kBig;
        }
    }
    if (p.unit == 0) {
        if (amount > 0)
            p.failure = PaymentFailure::NothingAllowed;
        return p;
    }
    if (amount % p.unit != 0) {
        p.failure = PaymentFailure::NotMultiple;
        p.yen = p.unit;
        return p;
    }
    if (minimums > amount) {
        p.failure = PaymentFailure::MinimumsExceedAmount;
        p.yen = minimums - amount;
        return p;
    }
    p.rest = amount - minimums;
    if (p.rest > p.maxRest) {
        p.failure = PaymentFailure::ExceedsRuleMaximum;
        p.yen = p.rest - p.maxRest;
    }
    return p;
}

// ---------------------------------------------------------------------------
// The candidate method (every piece costs the same).
//
// Leave the 2,000 yen note aside and the faces form a chain, each dividing
// the next: 10000, 5000, 1000, 500, 100, 50, 10, 5, 1. On a chain with upper
// bounds the greedy choice (as many of each face as the bound and the rest
// allow, largest first) is the only fewest-piece answer, and it finds one
// whenever one exists: if an answer takes fewer of some face than greedy,
// the smaller pieces after it add up to at least that face, and pieces that
// each divide a face and add up to at least it hold a subset adding up to it
// exactly (take them largest first: every partial sum stays a multiple of the
// next piece). Swapping that subset, two pieces or more, for the one larger
// piece saves pieces, so no such answer is fewest, and any answer can be
// swapped step by step into greedy's.
//
// So fixing the count of 2,000 yen notes leaves a greedy chain, and only a few
// counts of that note can be fewest (c = counts, u = bounds, beyond minimums):
//  - five 2,000s make one 10,000, so c2 >= 5 needs c0 = u0;
//  - five 2,000s make two 5,000s, so c2 >= 5 needs c1 >= u1 - 1;
//  - pieces below 2,000 that add up to 2,000 or more hold a subset of exactly
//    2,000 (each divides it), so c2 < u2 needs them to add up to less;
// hence c2 is 0-4, or u2, or, with c0 = u0 and c1 one of u1 - 1 and u1, the
// count that leaves less than 2,000 to the smaller pieces. Trying these up to
// eight counts, each with the greedy chain, finds every fewest-piece answer.
// Bounds above what the amount can use are cut to it; a candidate they add is
// merely one more to try.
// ---------------------------------------------------------------------------

constexpr std::array<int, kSlotCount - 1> kChainSlots{0, 1, 3, 4, 5, 6, 7, 8, 9};

// Greedy along the chain with `nisen` 2,000 yen notes; the piece count, or -1.
Wide chainGreedy(Wide rest, const Wides& bound, Wide nisen, Wides& counts)
{
    counts[kNisenSlot] = nisen;
    rest -= nisen * kFace[kNisenSlot];
    Wide pieces = nisen;
    for (const int slot : kChainSlots) {
        const Wide c = std::min(bound[slot], rest / kFace[slot]);
        counts[slot] = c;
        rest -= c * kFace[slot];
        pieces += c;
    }
    return rest == 0 ? pieces : -1;
}

// The fewest pieces within `bound` (nothing below zero) that make `rest`,
// with the most of the larger faces among equals.
bool solveByCandidates(Wide rest, Wides bound, Wides& counts)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        bound[slot] = std::min(bound[slot], rest / kFace[slot]);

    std::array<Wide, 8> candidates{0, 1, 2, 3, 4, bound[kNisenSlot], -1, -1};
    int candidateCount = 6;
    for (const Wide fiveThousands : {bound[1] - 1, bound[1]}) {
        const Wide left = rest - bound[0] * kFace[0] - fiveThousands * kFace[1];
        if (fiveThousands >= 0 && left >= 0)
            candidates[candidateCount++] = left / kFace[kNisenSlot];
    }

    Wide bestPieces = -1;
    Wides trial{};
    for (int i = 0; i < candidateCount; ++i) {
        const Wide nisen = candidates[i];
        if (nisen > bound[kNisenSlot])
            continue;
        const Wide pieces = chainGreedy(rest, bound, nisen, trial);
        if (pieces < 0)
            continue;
        if (bestPieces < 0 || pieces < bestPieces || (pieces == bestPieces && trial > counts)) {
            bestPieces = pieces;
            counts = trial;
        }
    }
    return bestPieces >= 0;
}

// ---------------------------------------------------------------------------
// The cost-function method (pieces may cost differently: a fetched piece
// costs more than one from the stock).
//
// A slot's cost is convex in its count: its stock pieces at one price, then
// its fetched pieces at a higher one, up to its bound. Write V_j for the value
// of the pieces of slot j and smaller. The faces above slot j are all
// multiples of g_j (10000, 5000 above the 2,000 yen note, 1000 above the
// 1,000 and the 2,000, then 1000, 500, 100, 50, 10, 5), so V_j is the amount's
// remainder mod g_j plus a multiple of g_j, and the least cost of the small
// slots is a function h_j of that multiple. Along the chain
//     h_j(s) = (cost_j [] h_{j+1})(e_j + (g_j / d_j) s),
// an infimal convolution ([]) of two convex functions sampled at an
// arithmetic progression, so each h_j is convex again: its slopes merge in
// order and it is a short list of (length, slope) segments. The 2,000 yen note
// steps by two in the units of the 1,000 yen function, and 5,000 steps by five
// in the units of the 2,000 yen function; splitting by parity keeps every
// function convex, and the top is the lesser of two convex branches (an even
// or an odd count of 5,000 yen notes). The counts come back top-down, each
// slot taking the most pieces any least-cost completion allows.
// ---------------------------------------------------------------------------

// A fetched piece costs this much more than one from the stock: more than any
// count of pieces an amount can take, so fewer fetched pieces always win.
constexpr Wide kFetchWeight = Wide{1} << 28;
static_assert(kFetchWeight > kMaxEntryAmount);

struct Segment {
    Wide length = 0;
    Wide slope = 0;
};

// A convex function on the integers lo..hi: its value at lo, then its steps
// as segments of equal slope, slopes rising.
struct Convex {
    Wide lo = 0;
    Wide hi = -1;
    Wide base = 0;
    std::vector<Segment> segments;

    bool empty() const { return lo > hi; }
    bool contains(Wide x) const { return x >= lo && x <= hi; }

    void reset()
    {
        lo = 0;
        hi = -1;
        base = 0;
        segments.clear();
    }

    void append(Wide length, Wide slope)
    {
        if (length <= 0)
            return;
        if (!segments.empty() && segments.back().slope == slope)
            segments.back().length += length;
        else
            segments.push_back({length, slope});
    }

    Wide value(Wide x) const
    {
        Wide v = base;
        Wide steps = x - lo;
        for (const Segment& s : segments) {
            if (steps <= 0)
                break;
            const Wide take = std::min(steps, s.length);
            v += take * s.slope;
            steps -= take;
        }
        return v;
    }
};

Wide floorDiv(Wide a, Wide b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void makeTiered(Convex& f, Wide tier1, Wide cost1, Wide tier2, Wide cost2)
{
    f.reset();
    f.hi = tier1 + tier2;
    f.append(tier1, cost1);
    f.append(tier2, cost2);
}

// out(x) = min over a + b = x of f(a) + g(b).
void infConvolve(const Convex& f, const Convex& g, Convex& out)
{
    out.reset();
    if (f.empty() || g.empty())
        return;
    out.lo = f.lo + g.lo;
    out.hi = f.hi + g.hi;
    out.base = f.base + g.base;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < f.segments.size() || j < g.segments.size()) {
        const bool fromF = j == g.segments.size() ||
                           (i < f.segments.size() && f.segments[i].slope <= g.segments[j].slope);
        const Segment& s = fromF ? f.segments[i++] : g.segments[j++];
        out.append(s.length, s.slope);
    }
}

// out(t) = f(offset + step * t), for every t that lands inside f's domain.
void subsample(const Convex& f, Wide offset, Wide step, Convex& out)
{
    out.reset();
    if (f.empty())
        return;
    const Wide first = -floorDiv(offset - f.lo, step);
    const Wide last = floorDiv(f.hi - offset, step);
    if (first > last)
        return;
    out.lo = first;
    out.hi = last;

    const std::vector<Segment>& seg = f.segments;
    std::size_t k = 0;
    Wide into = offset + step * first - f.lo; // steps into segment k
    Wide v = f.base;
    while (k < seg.size() && into >= seg[k].length) {
        v += seg[k].length * seg[k].slope;
        into -= seg[k].length;
        ++k;
    }
    if (k < seg.size())
        v += into * seg[k].slope;
    out.base = v;

    auto advance = [&](Wide steps) {
        into += steps;
        if (into == seg[k].length) {
            ++k;
            into = 0;
        }
    };
    for (Wide blocks = last - first; blocks > 0;) {
        const Wide left = seg[k].length - into;
        if (left >= step) {
            const Wide n = std::min(blocks, left / step);
            out.append(n, step * seg[k].slope);
            advance(n * step);
            blocks -= n;
            continue;
        }
        Wide sum = 0;
        for (Wide need = step; need > 0;) {
            const Wide take = std::min(need, seg[k].length - into);
            sum += take * seg[k].slope;
            need -= take;
            advance(take);
        }
        out.append(1, sum);
        --blocks;
    }
}

// The largest a with f(a) + g(x - a) least, x inside f [] g's domain: the
// steps are taken in slope order, f's first among equal slopes. (With the
// costs used here a slot's step never ties with the smaller slots' step for
// the same value, which takes two pieces or more; the order is the safe one.)
Wide splitLargest(const Convex& f, const Convex& g, Wide x)
{
    Wide steps = x - f.lo - g.lo;
    Wide fromF = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    Wide usedF = 0; // of segment i
    Wide usedG = 0; // of segment j
    while (steps > 0) {
        const bool takeF = j == g.segments.size() ||
                           (i < f.segments.size() && f.segments[i].slope <= g.segments[j].slope);
        if (takeF) {
            const Wide take = std::min(steps, f.segments[i].length - usedF);
            fromF += take;
            steps -= take;
            usedF += take;
            if (usedF == f.segments[i].length) {
                ++i;
                usedF = 0;
            }
        } else {
            const Wide take = std::min(steps, g.segments[j].length - usedG);
            steps -= take;
            usedG += take;
            if (usedG == g.segments[j].length) {
                ++j;
                usedG = 0;
            }
        }
    }
    return f.lo + fromF;
}

// g_j: every face above slot j is a multiple of it.
constexpr Wides kUnitAbove{0, 10000, 5000, 1000, 1000, 500, 100, 50, 10, 5};

class CostFunctionSolver {
public:
    // The counts (beyond the minimums) making `rest` at least cost: the first
    // `cheap` pieces of a slot cost 1 each, the next `dear` cost `dearCost`
    // each. Bounds are cut to what `rest` can use.
    bool solve(Wide rest, const Wides& cheap, const Wides& dear, Wide dearCost, Wides& counts)
    {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Wide usable = rest / kFace[slot];
            const Wide c = std::min(cheap[slot], usable);
            const Wide d = std::min(dear[slot], usable - c);
            makeTiered(m_cost[slot], c, 1, d, dearCost);
        }
        for (int j = 1; j < kSlotCount; ++j)
            m_rho[j] = rest % kUnitAbove[j];

        subsample(m_cost[9], m_rho[9], 5, m_h[9]);
        for (int j = 8; j >= 3; --j) {
            infConvolve(m_cost[j], m_h[j + 1], m_conv);
            subsample(m_conv, (m_rho[j] - m_rho[j + 1]) / kFace[j], kUnitAbove[j] / kFace[j],
                      m_h[j]);
        }
        // The 2,000 yen note: two steps of the 1,000 yen function each.
        for (int p = 0; p < 2; ++p) {
            subsample(m_h[3], p, 2, m_h3ByParity[p]);
            infConvolve(m_cost[2], m_h3ByParity[p], m_conv2[p]);
        }
        m_e2 = (m_rho[2] - m_rho[3]) / 1000;
        for (int r = 0; r < 2; ++r) {
            const Wide p = (m_e2 + r) & 1;
            subsample(m_conv2[p], (m_e2 + 5 * r - p) / 2, 5, m_h2[r]);
        }
        // The 5,000 yen note, split by the parity of its count.
        m_e1 = (m_rho[1] - m_rho[2]) / 5000;
        const Wide tens = rest / 10000;
        bool found = false;
        Wide bestCost = 0;
        Wides trial{};
        for (int q = 0; q < 2; ++q) {
            subsample(m_cost[1], q, 2, m_cost1ByParity[q]);
            const int r = (m_e1 + q) & 1;
            const Wide shift = (m_e1 - q - r) / 2;
            infConvolve(m_cost1ByParity[q], m_h2[r], m_conv1[q]);
            infConvolve(m_cost[0], m_conv1[q], m_top);
            const Wide x = tens + shift;
            if (!m_top.contains(x))
                continue;
            const Wide cost = m_top.value(x);
            if (found && cost > bestCost)
                continue;
            reconstruct(q, x, trial);
            if (!found || cost < bestCost || trial > counts) {
                counts = trial;
                bestCost = cost;
                found = true;
            }
        }
        return found;
    }

private:
    void reconstruct(int q, Wide x, Wides& counts) const
    {
        const int r = (m_e1 + q) & 1;
        counts[0] = splitLargest(m_cost[0], m_conv1[q], x);
        const Wide t = x - counts[0];
        const Wide pairs = splitLargest(m_cost1ByParity[q], m_h2[r], t);
        counts[1] = 2 * pairs + q;
        const Wide w = t - pairs;
        const Wide p = (m_e2 + r) & 1;
        const Wide u = (m_e2 + 5 * r - p) / 2 + 5 * w;
        counts[2] = splitLargest(m_cost[2], m_h3ByParity[p], u);
        Wide k = 2 * (u - counts[2]) + p;
        counts[3] = splitLargest(m_cost[3], m_h[4], k);
        Wide s = k - counts[3];
        for (int j = 4; j <= 8; ++j) {
            k = (m_rho[j] - m_rho[j + 1]) / kFace[j] + kUnitAbove[j] / kFace[j] * s;
            counts[j] = splitLargest(m_cost[j], m_h[j + 1], k);
            s = k - counts[j];
        }
        counts[9] = m_rho[9] + 5 * s;
    }

    std::array<Convex, kSlotCount> m_cost;
    std::array<Convex, kSlotCount> m_h; // slots 3-9
    Convex m_conv;
    Convex m_top;
    std::array<Convex, 2> m_h3ByParity;
    std::array<Convex, 2> m_conv2;
    std::array<Convex, 2> m_h2;
    std::array<Convex, 2> m_cost1ByParity;
    std::array<Convex, 2> m_conv1;
    Wides m_rho{};
    Wide m_e1 = 0;
    Wide m_e2 = 0;
};

// One per thread, so its segment lists keep their capacity between calls.
CostFunctionSolver& costFunctionSolver()
{
    thread_local CostFunctionSolver solver;
    return solver;
}

Wide available(const CashStock& stock, int slot)
{
    return stock.isUnlimited(slot) ? kBig : stock.count(slot);
}

Wide ruleMaximum(const CashRule& rule, int slot)
{
    return rule.hasMaximum(slot) ? rule.maxCount(slot) : kBig;
}

Payment paidWith(const CashRule& rule, const Wides& extra)
{
    Payment payment;
    for (int slot = 0; slot < kSlotCount; ++slot)
        payment.pieces.counts[slot] = static_cast<Amount>(rule.minCount(slot) + extra[slot]);
    payment.overLegalTender = legalTenderMask(payment.pieces);
    return payment;
}

Payment failed(const Prepared& p)
{
    Payment payment;
    payment.failure = p.failure;
    payment.yen = p.yen;
    payment.slot = p.slot;
    return payment;
}

// The least-fetch payment of a rule-sound amount (see payWithFetch).
Payment fetchPayment(const Prepared& p, const CashRule& rule, const CashStock& stock)
{
    Wides cheap{};
    Wides dear{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Wide extra = ruleMaximum(rule, slot) - rule.minCount(slot);
        const Wide inStock = std::max<Wide>(0, available(stock, slot) - rule.minCount(slot));
        cheap[slot] = std::min(extra, inStock);
        dear[slot] = extra - cheap[slot];
    }
    Wides counts{};
    if (!costFunctionSolver().solve(p.rest, cheap, dear, 1 + kFetchWeight, counts)) {
        Prepared none = p;
        none.failure = PaymentFailure::NoCombination;
        return failed(none);
    }
    Payment payment = paidWith(rule, counts);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Wide lacking = payment.pieces.counts[slot] - available(stock, slot);
        payment.fromBank.counts[slot] = static_cast<Amount>(std::max<Wide>(0, lacking));
    }
    return payment;
}

// Why a rule-sound amount the stock could not pay fails: the rule's counts
// never make it, or the stock lacks pieces; in that case `withFetch`, when
// given, receives the payment with the fewest fetched pieces.
Payment notPaidFromStock(const Prepared& p, const CashRule& rule, const CashStock& stock,
                         Payment* withFetch)
{
    Wides bound{};
    for (int slot = 0; slot < kSlotCount; ++slot)
        bound[slot] = ruleMaximum(rule, slot) - rule.minCount(slot);
    Wides counts{};
    if (!stock.isUnlimited() && solveByCandidates(p.rest, bound, counts)) {
        const Payment fetched = fetchPayment(p, rule, stock);
        if (withFetch)
            *withFetch = fetched;
        Payment payment;
        payment.failure = PaymentFailure::ShortOfStock;
        payment.fromBank = fetched.fromBank;
        return payment;
    }
    Prepared none = p;
    none.failure = PaymentFailure::NoCombination;
    return failed(none);
}

// The bounds beyond the minimums that the rule and the stock leave, or
// nothing when the stock holds fewer than some minimum.
std::optional<Wides> stockBounds(const CashRule& rule, const CashStock& stock)
{
    Wides bound{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        bound[slot] =
            std::min(ruleMaximum(rule, slot), available(stock, slot)) - rule.minCount(slot);
        if (bound[slot] < 0)
            return std::nullopt;
    }
    return bound;
}

Payment solveFromStock(Amount amount, const CashRule& rule, const CashStock& stock,
                       Payment* withFetch)
{
    const Prepared p = prepare(amount, rule);
    if (p.failure != PaymentFailure::None)
        return failed(p);
    Wides counts{};
    if (const std::optional<Wides> bound = stockBounds(rule, stock)) {
        if (solveByCandidates(p.rest, *bound, counts))
            return paidWith(rule, counts);
    }
    return notPaidFromStock(p, rule, stock, withFetch);
}

} // namespace

namespace detail {

const CashStock& unlimitedStock()
{
    static const CashStock stock;
    return stock;
}

Payment solveConstrainedPayment(Amount amount, const CashRule& rule, const CashStock& stock)
{
    return solveFromStock(amount, rule, stock, nullptr);
}

} // namespace detail

Payment payWithFetch(Amount amount, const CashRule& rule, const CashStock& stock)
{
    bool includeNisen = true;
    if (stock.isUnlimited() && detail::isGreedyCase(amount, rule, includeNisen))
        return detail::greedyPayment(amount, includeNisen);
    Payment withFetch;
    Payment payment = solveFromStock(amount, rule, stock, &withFetch);
    return payment.failure == PaymentFailure::ShortOfStock ? withFetch : payment;
}

namespace detail {

Payment solvePaymentByCostFunctions(Amount amount, const CashRule& rule, const CashStock& stock)
{
    const Prepared p = prepare(amount, rule);
    if (p.failure != PaymentFailure::None)
        return failed(p);
    Wides counts{};
    if (const std::optional<Wides> bound = stockBounds(rule, stock)) {
        if (costFunctionSolver().solve(p.rest, *bound, Wides{}, 1, counts))
            return paidWith(rule, counts);
    }
    return notPaidFromStock(p, rule, stock, nullptr);
}

} // namespace detail

std::uint16_t legalTenderMask(const AmountBreakdown& pieces)
{
    std::uint16_t mask = 0;
    for (int slot = kNoteSlotCount; slot < kSlotCount; ++slot) {
        if (pieces.counts[slot] > kLegalTenderCoinLimit)
            mask |= 1u << slot;
    }
    return mask;
}

std::vector<LegalTenderWarning> legalTenderWarnings(const AmountBreakdown& pieces)
{
    std::vector<LegalTenderWarning> warnings;
    for (int slot = kNoteSlotCount; slot < kSlotCount; ++slot) {
        if (pieces.counts[slot] > kLegalTenderCoinLimit)
            warnings.push_back({slot, pieces.counts[slot]});
    }
    return warnings;
}

std::string describeLegalTender(const LegalTenderWarning& warning)
{
    return std::string(kDenominations[warning.slot].name) + "硬貨 " +
           formatAmount(std::int64_t{warning.count}, kDisplayPattern) +
           " 枚: 同じ硬貨は 1 回の支払いで 20 枚までしか法貨として通用しません";
}

std::string describePieces(const AmountBreakdown& pieces)
{
    std::string text;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (pieces.counts[slot] == 0)
            continue;
        if (!text.empty())
            text += "、";
        text += kDenominations[slot].name;
        text += " " + formatAmount(std::int64_t{pieces.counts[slot]}, kDisplayPattern) + " 枚";
    }
    return text;
}

std::string describeFailure(const Payment& payment)
{
    const auto yen = [&payment] { return formatAmount(payment.yen, kDisplayPattern) + " 円"; };
    switch (payment.failure) {
    case PaymentFailure::None:
        return {};
    case PaymentFailure::AmountOutOfRange:
        return "0 から 99,999,999 円までの金額ではありません";
    case PaymentFailure::RuleConflict:
        return std::string(kDenominations[payment.slot].name) +
               "の最小枚数が最大枚数を超えています";
    case PaymentFailure::NothingAllowed:
        return "使える金種がありません";
    case PaymentFailure::MinimumsExceedAmount:
        return "最小枚数だけで金額を " + yen() + "超えます";
    case PaymentFailure::NotMultiple:
        return "使える金種では " + yen() + "の倍数しか払えません";
    case PaymentFailure::ExceedsRuleMaximum:
        return "最大枚数まで使っても " + yen() + "足りません";
    case PaymentFailure::NoCombination:
        return "使える金種と枚数ではちょうどの額になりません";
    case PaymentFailure::ShortOfStock:
        return "在庫が足りません: " + describePieces(payment.fromBank);
    }
    return {};
}

} // namespace tallivo
