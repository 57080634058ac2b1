// Feeds arbitrary bytes to the solver and to the texts of rules, stocks and
// fee profiles. The first byte picks what the rest is:
//   0: an amount, a rule and a stock, decoded from the bytes; the payment must
//      add up, keep to the rule and the stock, agree between the solver's two
//      methods, and for small amounts equal the exhaustive search;
//   1, 2, 3: the text of a rule, a stock or a fee profile; what reads must
//      round-trip, and an error must point at text that is there.
#include "core/cash_solver.h"
#include "core/fee_profile.h"
#include "tests/core/exhaustive_search.h"
#include "tests/support/fuzz_check.h"

#include <cstdint>
#include <string_view>

using namespace tallivo;

using tallivo::test::check;

namespace {

// Reads the fuzz bytes front to back as numbers and gives zeros once they run out, so even an
// empty input decodes to a complete case. It only views the bytes, which must outlive it.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    // Big-endian, and the shift happens even when no byte is left: the bytes 1 and 2 read with a
    // count of 2 give 258, a lone 1 gives 256. A count above 4 would push the first bytes out of
    // the 32 bits.
    std::uint32_t next(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value <<= 8;
            if (m_at < m_bytes.size())
                value |= static_cast<std::uint8_t>(m_bytes[m_at++]);
        }
        return value;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Small amounts are searched exhaustively; the limit keeps the runs quick.
constexpr Amount kSearchLimit = 2500;

// Each count is widened to 64 bits before it is multiplied, so the product is not bound by the
// width of an Amount.
std::int64_t valueOf(const AmountBreakdown& pieces)
{
    std::int64_t sum = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        sum += std::int64_t{pieces.count(slot)} * kDenominations[slot].faceValue;
    return sum;
}

void checkWithin(const AmountBreakdown& pieces, const CashRule& rule)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        check(pieces.count(slot) >= rule.minCount(slot));
        check(pieces.count(slot) <= rule.maxCount(slot));
    }
}

void solveDecoded(std::string_view bytes)
{
    ByteReader in(bytes);
    // Picks one of three ranges for the amount, so that about a third of the inputs are small
    // enough for the exhaustive search. The + 1 in the remainders lets each range reach its upper
    // limit.
    const std::uint32_t size = in.next(1) % 3;
    const std::uint32_t raw = in.next(4);
    const Amount amount = size == 0   ? static_cast<Amount>(raw % (kSearchLimit + 1))
                          : size == 1 ? static_cast<Amount>(raw % 300'001)
                                      : static_cast<Amount>(raw % (kMaxEntryAmount + 1));
    CashRule rule;
    CashStock stock;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Each flag bit adds its own setting and reads further bytes only when set: 10 (2 and 8)
        // reads one byte for the minimum and one for the stock. Bit 16 matters only together with
        // 8, where it widens the stock count from one byte to three. Nothing keeps the minimum at
        // or below the maximum, so conflicting rules reach the solver too.
        const std::uint32_t flags = in.next(1);
        if (flags & 1)
            rule.exclude(slot);
        if (flags & 2)
            rule.setMinCount(slot, static_cast<Amount>(in.next(1) % 16));
        if (flags & 4)
            rule.setMaxCount(slot, static_cast<Amount>(in.next(2)));
        if (flags & 8)
            stock.setCount(slot, in.next(flags & 16 ? 3 : 1));
    }

    const Payment payment = solvePayment(amount, rule, stock);
    // Compared before paid() is looked at, so the two methods must agree on failures as well as on
    // payments.
    check(detail::solvePaymentByCostFunctions(amount, rule, stock) == payment);
    bool includeNisen = true;
    if (stock.isUnlimited() && rule.isGreedy(includeNisen))
        check(payment.pieces == breakDownAmount(amount, includeNisen));
    if (payment.paid()) {
        check(valueOf(payment.pieces) == amount);
        checkWithin(payment.pieces, rule);
        check(stock.covers(payment.pieces));
        check(payment.overLegalTender == legalTenderMask(payment.pieces));
    } else {
        // A failed payment must carry no pieces, so that a caller adding them up counts nothing
        // for it.
        check(payment.pieces == AmountBreakdown{});
        check(!describeFailure(payment).empty());
    }

    const Payment fetched = payWithFetch(amount, rule, stock);
    // Fetching can cure a short stock but not a rule that no pieces satisfy, so a rule failure
    // must come back unchanged and any other case must end up paid.
    if (isRuleFailure(payment.failure)) {
        check(fetched == payment);
    } else {
        check(fetched.paid());
        check(valueOf(fetched.pieces) == amount);
        checkWithin(fetched.pieces, rule);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // With 3 in stock, 5 pieces mean 2 from the bank; 2 pieces give -1, which the clamp
            // turns into 0.
            const std::int64_t beyond = fetched.pieces.count(slot) - stock.count(slot);
            check(fetched.fromBank.count(slot) == std::max<std::int64_t>(0, beyond));
        }
        // Where the stock suffices, allowing a fetch must change nothing. Where it falls short,
        // the failed payment already names the pieces that would be fetched.
        if (payment.paid())
            check(fetched == payment);
        else
            check(fetched.fromBank == payment.fromBank && fetched.fromBank != AmountBreakdown{});
    }

    if (amount <= kSearchLimit && rule.firstConflict() == std::nullopt) {
        // The amount itself is the search's limit, so its tables grow no larger than this one case
        // needs.
        const test::ExhaustiveSearch search(amount, rule, stock);
        const std::optional<test::ExhaustiveSearch::Answer> best = search.answer(amount);
        // The search may fetch as well, so a short stock never leaves it without an answer; only
        // the rule can.
        check(best.has_value() == !isRuleFailure(payment.failure));
        if (best) {
            // The pieces are compared, not just their cost, so ties must be settled alike: the
            // search takes the most pieces of the larger face first.
            check(fetched.pieces == best->pieces);
            check(fetched.fromBank == best->fetched);
            check(payment.paid() == !best->fetches());
        }
    }
}

// An error points at its token where the text has it.
void checkErrorPlace(std::string_view text, const TextError& error)
{
    std::size_t lineStart = 0;
    for (int line = 1; line < error.line; ++line)
        lineStart = text.find('\n', lineStart) + 1;
    check(text.substr(lineStart + error.offset, error.token.size()) == error.token);
    check(!error.reason.empty());
}

void readRule(std::string_view text)
{
    const RuleReading reading = readRuleText(text);
    if (!reading.ok()) {
        checkErrorPlace(text, *reading.error);
        return;
    }
    // A rule that reads must be free of conflicts, and its formatted text must be a fixed point:
    // reading and formatting it again changes nothing.
    check(!reading.rule.firstConflict());
    const std::string canonical = formatRule(reading.rule);
    const RuleReading again = readRuleText(canonical);
    check(again.ok() && again.rule == reading.rule && formatRule(again.rule) == canonical);
}

void readStock(std::string_view text)
{
    const StockReading reading = readStockText(text);
    if (!reading.ok()) {
        // Offsets count from the line after a leading BOM is dropped.
        if (text.substr(0, 3) != "\xEF\xBB\xBF")
            checkErrorPlace(text, *reading.error);
        return;
    }
    const StockReading again = readStockText(formatStock(reading.stock));
    check(again.ok() && again.stock == reading.stock);
}

void readFees(std::string_view text)
{
    const FeeProfileReading reading = readFeeProfile(text);
    if (!reading.ok()) {
        if (reading.error->line > 0 && text.substr(0, 3) != "\xEF\xBB\xBF")
            checkErrorPlace(text, *reading.error);
        return;
    }
    const std::vector<FeeTier>& tiers = reading.profile.tiers();
    check(!tiers.empty() && tiers.front().from == 1);
    // Probes no pieces, the first piece, the start of the last tier and a very large count. A
    // missing fee is accepted, since a closed last tier sets none beyond its end.
    for (const std::int64_t pieces :
         {std::int64_t{0}, std::int64_t{1}, tiers.back().from, std::int64_t{999'999'999'999}}) {
        const std::optional<std::int64_t> fee = reading.profile.feeFor(pieces);
        check(!fee || *fee >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is nothing to choose by, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        solveDecoded(input);
        break;
    case 1:
        readRule(input);
        break;
    case 2:
        readStock(input);
        break;
    default:
        readFees(input);
        break;
    }
    return 0;
}
