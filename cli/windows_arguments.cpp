#include "cli/windows_arguments.h"

namespace tallivo::cli {
namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

char16_t folded(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    if (c >= 0xFF21 && c <= 0xFF3A) // full-width Ａ-Ｚ
        return char16_t(c + 0x20);
    return c;
}

} // namespace

std::vector<WindowsArgument> splitWindowsCommandLine(std::u16string_view line)
{
    std::size_t at = 0;
    // The program's name: to the closing quote if quoted, else to a blank;
    // backslashes and quotes have no other meaning in it.
    if (at < line.size() && line[at] == u'"') {
        const std::size_t close = line.find(u'"', at + 1);
        at = close == std::u16string_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !isBlank(line[at]))
        ++at;

    std::vector<WindowsArgument> arguments;
    while (true) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        WindowsArgument argument;
        bool quoted = false;
        while (at < line.size() && (quoted || !isBlank(line[at]))) {
            const char16_t c = line[at];
            if (c == u'\\') {
                std::size_t slashes = 0;
                while (at < line.size() && line[at] == u'\\') {
                    ++slashes;
                    ++at;
                }
                if (at < line.size() && line[at] == u'"') {
                    argument.text.append(slashes / 2, u'\\');
                    if (slashes % 2 == 1) {
                        argument.text += u'"';
                        ++at;
                    }
                } else {
                    argument.text.append(slashes, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                // As msvcrt and CommandLineToArgvW read it: a quote doubled
                // inside quotes is a quote, and the quoted part ends there.
                if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                    argument.text += u'"';
                    at += 2;
                    quoted = false;
                    continue;
                }
                quoted = !quoted;
                ++at;
                continue;
            }
            if (!quoted && (c == u'*' || c == u'?'))
                argument.wildcard = true;
            argument.text += c;
            ++at;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool wildcardMatches(std::u16string_view pattern, std::u16string_view name)
{
    // The usual two-pointer match: a * remembers where to try again.
    std::size_t p = 0, n = 0;
    std::size_t star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || folded(pattern[p]) == folded(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

std::size_t fileNameStart(std::u16string_view path)
{
    const std::size_t last = path.find_last_of(u"\\/:");
    return last == std::u16string_view::npos ? 0 : last + 1;
}

std::size_t wholeUtf8Length(std::string_view bytes)
{
    // Look back over at most three continuation bytes for a lead byte whose
    // character does not end inside the bytes.
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[end - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        const std::size_t length = c < 0x80             ? 1
                                   : (c & 0xE0) == 0xC0 ? 2
                                   : (c & 0xF0) == 0xE0 ? 3
                                   : (c & 0xF8) == 0xF0 ? 4
                                                        : 1;
        return length > back ? end - back : end;
    }
    return end;
}

} // namespace tallivo::cli
