#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// A whole number of yen.
using Amount = std::int32_t;

// The two number patterns of the program: one for rewriting an entry as the
// user types, one for every result. Each '#' is an optional digit and the comma
// switches grouping by thousands on. Neither has a mandatory digit, so both
// write a number the same way: grouped by thousands, zero as the empty text,
// more digits than the pattern has positions written in full.
inline constexpr std::string_view kEntryPattern = "##,###,###";
inline constexpr std::string_view kDisplayPattern = "#,###,###";

// An entry holds at most ten characters, commas included, so at most eight digits.
inline constexpr int kEntryMaxLength = 10;
inline constexpr int kMaxEntryDigits = 8;
inline constexpr Amount kMaxEntryAmount = 99'999'999;

// Groups a string of ASCII digits without leading zeros by thousands, appending
// to `out`: "1234567" gives "1,234,567". Every number the program shows is
// written through it.
void appendGroupedDigits(std::string& out, std::string_view digits);

// Writes a number by one of the two patterns.
std::string formatAmount(Amount value, std::string_view pattern);
// The same for the wide totals of long lists (the batch command).
std::string formatAmount(std::int64_t value, std::string_view pattern);
// The same, replacing the text of `out` (lets a caller reuse its strings).
void formatAmountInto(std::string& out, std::int64_t value, std::string_view pattern);

// How the program reads the text of an amount, typed or pasted:
//  - surrounding spaces (ASCII or ideographic) are ignored;
//  - one yen sign (¥ or ￥) may lead and "円" may follow;
//  - what is left is digits and grouping commas, each either ASCII or
//    full-width (０-９, ，), with at least one digit; commas are dropped
//    wherever they stand, leading zeros are dropped.
// Anything else (signs, decimals, letters, text on several lines, bytes that are
// not UTF-8) is unreadable. No input overflows: the digits are counted, never
// accumulated past eight.
struct AmountReading {
    // GCC's -Wshadow takes a scoped enumerator for a name of the enclosing
    // scope; this one is only ever reached as Status::Amount, never as the type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Status {
        Empty,      // the empty text
        Amount,     // a readable amount of at most kMaxEntryAmount
        TooLarge,   // digits only, but more than an entry can hold
        Unreadable, // not an amount at all
    };
#pragma GCC diagnostic pop
    Status status = Status::Empty;
    Amount amount = 0;  // valid when status == Amount
    std::string digits; // the significant digits (ASCII), for Amount and TooLarge
};

// Where grouping commas may stand. An entry regrouping itself as the user types
// tolerates them anywhere ("1,0005" is the text after a digit typed at the end
// of "1,000"). Text that arrives whole (a file's cell, a pasted text) is read
// strictly: commas only where thousands are grouped, so that "1,0005", ",5"
// and "1,,0,0,0" are no amounts rather than some other amount.
enum class Commas { Anywhere, Grouping };

AmountReading readAmountText(std::string_view text, Commas commas = Commas::Anywhere);

// One to kMaxEntryDigits ASCII digits and nothing else (leading zeros
// allowed): the amount readAmountText reads them as, without building a
// reading, for the common cell of a long list. Nothing for any other text.
inline std::optional<Amount> readPlainAmount(std::string_view text)
{
    if (text.empty() || text.size() > std::size_t(kMaxEntryDigits))
        return std::nullopt;
    Amount amount = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        amount = amount * 10 + (c - '0');
    }
    return amount;
}

// Regroups the text of an entry. The empty text stays empty; a readable text is
// written as its number by the pattern (so "0" becomes empty, "1,0005" becomes
// "10,005" and "１２３円" becomes "123"); digits beyond what an entry can hold are
// grouped in full, keeping the same number. Unreadable text is returned unchanged,
// never turned into some other amount.
std::string formatAmount(std::string_view entryText, std::string_view pattern);
// Overload resolution would otherwise pick the integer form for string literals.
inline std::string formatAmount(const char* entryText, std::string_view pattern)
{
    return formatAmount(std::string_view(entryText), pattern);
}
inline std::string formatAmount(const std::string& entryText, std::string_view pattern)
{
    return formatAmount(std::string_view(entryText), pattern);
}

// Whether a text holds any digit, ASCII or full-width.
bool containsDigit(std::string_view text);

// The amount an entry text stands for, or nothing when the text is empty,
// unreadable or larger than an entry can hold.
std::optional<Amount> parseAmount(std::string_view entryText);

} // namespace tallivo
