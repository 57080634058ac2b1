#pragma once

#include <cstddef>
#include <string>

namespace tallivo {

// Where a text the user wrote (a rule, a stock list, a fee profile) stops
// making sense, and why, for a message that lets them find and fix it.
struct TextError {
    int line = 0;           // 1-based; 0 for a text of one line (a rule)
    std::size_t offset = 0; // byte offset of the token within its line
    std::string token;      // the offending part as written
    std::string reason;     // why it is wrong, for the user

    // "token: reason", with "line N: " in front when the text has lines.
    std::string message() const;

    friend bool operator==(const TextError&, const TextError&) = default;
};

} // namespace tallivo
