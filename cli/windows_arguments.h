#pragma once

// How a Windows program reads its command line, as the C runtime does: the
// arguments split from the one line Windows hands over, and the wildcards
// (* and ?) outside quotes expanded to the files they match. Plain functions
// over UTF-16 text, so that the rules are checked on every platform; the
// program calls them on Windows only (standard_streams.cpp).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::cli {

struct WindowsArgument {
    std::u16string text;
    bool wildcard = false; // a * or ? outside quotes: a pattern to expand
};

// The arguments after the program's name, split by the C runtime's rules:
// blanks separate them; "..." quotes (and "" inside quotes is a quote that
// ends the quoting, as msvcrt and CommandLineToArgvW have it);
// 2n backslashes before a quote are n backslashes and the quote counts, 2n+1
// are n and a literal quote; other backslashes are themselves.
std::vector<WindowsArgument> splitWindowsCommandLine(std::u16string_view line);

// Whether `name` matches `pattern` (* any run of characters, ? any one),
// letters compared without case as Windows compares file names (A-Z, the
// Latin-1 and full-width Latin letters).
bool wildcardMatches(std::u16string_view pattern, std::u16string_view name);

// Where the file name starts in a path (after its last \, / or drive colon).
std::size_t fileNameStart(std::u16string_view path);

// Of the bytes, how many form whole UTF-8 characters: a character cut at the
// end of a write waits for the rest of it.
std::size_t wholeUtf8Length(std::string_view bytes);

} // namespace tallivo::cli
