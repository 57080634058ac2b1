#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tallivo::batch {

// The number of terminal columns a UTF-8 text takes: wide East Asian
// characters take two, anything else (bytes that are not UTF-8 included) one.
int displayWidth(std::string_view text);
// The same for a text that is UTF-8 throughout; nothing when it is not.
std::optional<int> displayWidthOfUtf8(std::string_view text);
// The columns of one character.
int codePointWidth(std::uint32_t codePoint);

} // namespace tallivo::batch
