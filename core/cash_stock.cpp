/*
 * Keeps a count per denomination for the cash on hand and converts it to and from its text form.
 * Unlimited is a sentinel count, mirrored by one bit per slot in m_limitedMask, and setCount
 * changes both together; take and add alter only limited slots, so the two stay in step. Reading
 * starts from an empty stock, fills in a slot per line and stops at the first bad one.
 */
#include "core/cash_stock.h"

#include "core/cash_rule.h"

#include <algorithm>

namespace tallivo {

CashStock CashStock::empty()
{
    CashStock stock;
    // A default stock is unlimited in every slot, so each is set to 0, which also sets its mask
    // bit.
    for (int slot = 0; slot < kSlotCount; ++slot)
        stock.setCount(slot, 0);
    return stock;
}

void CashStock::setCount(int slot, std::int64_t count)
{
    // Testing for the sentinel first keeps it from being clamped to kMaxCount; any other value,
    // however large, ends as a limited count.
    m_counts[slot] =
        count == kUnlimited ? kUnlimited : std::clamp<std::int64_t>(count, 0, kMaxCount);
    const std::uint16_t bit = 1u << slot;
    // Reads the count just stored, so it has to follow the assignment. operator== compares the
    // mask too, so equal counts need equal masks.
    m_limitedMask = isUnlimited(slot) ? (m_limitedMask & ~bit) : (m_limitedMask | bit);
}

void CashStock::take(const AmountBreakdown& pieces)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!isUnlimited(slot))
            m_counts[slot] = std::max<std::int64_t>(0, m_counts[slot] - pieces.counts[slot]);
    }
}

void CashStock::add(const AmountBreakdown& pieces)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Adding to kUnlimited, the largest 64-bit value, would overflow.
        if (!isUnlimited(slot))
            m_counts[slot] = std::min(kMaxCount, m_counts[slot] + pieces.counts[slot]);
    }
}

bool CashStock::covers(const AmountBreakdown& pieces) const
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // kUnlimited exceeds any real count, so an unlimited slot passes without a test of its
        // own.
        if (pieces.counts[slot] > m_counts[slot])
            return false;
    }
    return true;
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view trimSpaces(std::string_view text, std::size_t& offset)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
        ++offset;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

StockReading readStockText(std::string_view text)
{
    StockReading reading;
    reading.stock = CashStock::empty();
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());

    std::array<bool, kSlotCount> seen{};
    int lineNumber = 0;
    // Offsets are bytes from the start of the line, a BOM not counted. The stock returned with an
    // error still holds the lines read before it.
    auto fail = [&](std::string_view token, std::size_t offset, const char* reason) {
        reading.error = TextError{lineNumber, offset, std::string(token), reason};
        return std::move(reading);
    };

    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // A last line without a newline has end == text.size(), so the cut is capped there.
        text.remove_prefix(std::min(end + 1, text.size()));

        std::size_t offset = 0;
        const std::string_view content = trimSpaces(line, offset);
        if (content.empty() || content.front() == '#')
            continue;

        std::size_t split = content.find(',');
        if (split == std::string_view::npos)
            split = content.find('\t');
        if (split == std::string_view::npos)
            return fail(content, offset, "金種,枚数 の形で書いてください");

        std::size_t faceOffset = offset;
        const std::string_view face = trimSpaces(content.substr(0, split), faceOffset);
        // For " 1000, 5" the offset is 1 and split is 4, so this starts at 6 and trimming moves it
        // to 7, the digit 5.
        std::size_t countOffset = offset + split + 1;
        const std::string_view count = trimSpaces(content.substr(split + 1), countOffset);

        std::optional<int> slot;
        if (const std::optional<std::int64_t> value = readWholeNumber(face, 10000))
            slot = slotOfFace(*value);
        if (!slot)
            return fail(face, faceOffset,
                        "金種ではありません (10000 5000 2000 1000 500 100 50 10 5 1)");
        if (seen[*slot])
            return fail(face, faceOffset, "この金種は二度目です");
        seen[*slot] = true;

        if (count == "*") {
            reading.stock.setUnlimited(*slot);
            continue;
        }
        const std::optional<std::int64_t> value = readWholeNumber(count, CashStock::kMaxCount);
        if (!value)
            return fail(count, countOffset,
                        "枚数は 0 から 999999999999 までの半角数字か、無制限の * です");
        reading.stock.setCount(*slot, *value);
    }
    return reading;
}

std::string formatStock(const CashStock& stock)
{
    std::string out;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        out += std::to_string(kDenominations[slot].faceValue);
        out += ',';
        out += stock.isUnlimited(slot) ? std::string("*") : std::to_string(stock.count(slot));
        out += '\n';
    }
    return out;
}

} // namespace tallivo
