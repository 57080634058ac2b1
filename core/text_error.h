#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// Where a text the user wrote (a rule, a stock list, a fee profile) stops
// making sense, and why, for a message that lets them find and fix it. For a
// file that cannot be read or written, the token is the file's name and the
// reason what the system said.
struct TextError {
    int line = 0;           // 1-based; 0 for a text of one line (a rule)
    std::size_t offset = 0; // byte offset of the token within its line
    std::string token;      // the offending part as written
    std::string reason;     // why it is wrong, for the user

    // "token: reason", with "line N: " in front when the text has lines.
    std::string message() const;

    friend bool operator==(const TextError&, const TextError&) = default;
};

// A whole number as these texts write it: ASCII digits, with grouping commas
// between groups of three when `grouped` allows them, at most `maxValue`.
// Nothing for anything else; digits are never accumulated past the limit.
inline std::optional<std::int64_t> readWholeNumber(std::string_view text, std::int64_t maxValue,
                                                   bool grouped = false)
{
    std::int64_t value = 0;
    int inGroup = 0;
    bool sawComma = false;
    bool sawDigit = false;
    for (char c : text) {
        if (c == ',' && grouped) {
            if (sawComma ? inGroup != 3 : inGroup < 1 || inGroup > 3)
                return std::nullopt;
            sawComma = true;
            inGroup = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > maxValue)
            return std::nullopt;
        sawDigit = true;
        ++inGroup;
    }
    if (!sawDigit || (sawComma && inGroup != 3))
        return std::nullopt;
    return value;
}

} // namespace tallivo
