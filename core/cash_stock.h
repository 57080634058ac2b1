#pragma once

#include "core/denominations.h"
#include "core/text_error.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// The notes and coins on hand (在庫), per denomination: a count, or unlimited
// for a denomination nobody counts. The default stock is unlimited throughout,
// which is how the window and a plain list are paid.
class CashStock {
public:
    static constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();
    // The largest count the text form accepts; sums of counts times faces stay
    // far inside 64 bits.
    static constexpr std::int64_t kMaxCount = 999'999'999'999;

    CashStock() = default;
    // A stock of nothing at all: the start of a safe's count.
    static CashStock empty();

    std::int64_t count(int slot) const { return m_counts[slot]; }
    bool isUnlimited(int slot) const { return m_counts[slot] == kUnlimited; }
    // True when every denomination is unlimited.
    bool isUnlimited() const { return m_limitedMask == 0; }

    // Counts are clamped to 0..kMaxCount; kUnlimited makes the slot unlimited.
    void setCount(int slot, std::int64_t count);
    void setUnlimited(int slot) { setCount(slot, kUnlimited); }

    // Takes the pieces out (an unlimited slot stays unlimited). The caller
    // takes only what there is; a count never goes below zero.
    void take(const AmountBreakdown& pieces);
    // Puts pieces in, e.g. what the bank delivers.
    void add(const AmountBreakdown& pieces);

    // Whether every count covers the pieces.
    bool covers(const AmountBreakdown& pieces) const;

    friend bool operator==(const CashStock&, const CashStock&) = default;

private:
    std::array<std::int64_t, kSlotCount> m_counts{kUnlimited, kUnlimited, kUnlimited, kUnlimited,
                                                  kUnlimited, kUnlimited, kUnlimited, kUnlimited,
                                                  kUnlimited, kUnlimited};
    std::uint16_t m_limitedMask = 0;
};

// The text form of a stock, for --stock=FILE and the sheet: one denomination
// a line, "face,count", e.g. "10000,25" or "1,*" for an unlimited one.
//  - the face is written as digits (10000 5000 2000 1000 500 100 50 10 5 1);
//  - the count is digits (0 to 999,999,999,999) or "*" for unlimited;
//  - a tab may stand for the comma, spaces around either part are ignored;
//  - blank lines and lines starting with '#' are ignored, as is a UTF-8 BOM;
//  - a denomination not listed is not in stock (count 0); listing one twice
//    is an error.
struct StockReading {
    CashStock stock;
    std::optional<TextError> error; // line is 1-based

    bool ok() const { return !error; }
};

StockReading readStockText(std::string_view text);

// One line per denomination, largest first, "\n" line ends; readStockText
// gives the same stock back.
std::string formatStock(const CashStock& stock);

} // namespace tallivo
