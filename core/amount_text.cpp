#include "core/amount_text.h"

#include <array>

namespace tallivo {
namespace {

// Byte loops rather than string comparisons: the affixes are a few bytes, and
// every cell of a long payroll file is read through here.
constexpr bool startsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] != prefix[i])
            return false;
    }
    return true;
}

constexpr bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           startsWith(text.substr(text.size() - suffix.size()), suffix);
}

constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::array<std::string_view, 2> kYenSigns = {"\u00A5", "\uFFE5"};
constexpr std::string_view kYenSuffix = "\u5186";
constexpr std::string_view kFullWidthComma = "\uFF0C";
// U+FF10..U+FF19 are EF BC 90..99 in UTF-8.
constexpr unsigned char kFullWidthLead0 = 0xEF;
constexpr unsigned char kFullWidthLead1 = 0xBC;
constexpr unsigned char kFullWidthZero = 0x90;

// The digit a full-width digit at the start of `text` stands for, or 0.
constexpr char fullWidthDigitAt(std::string_view text)
{
    if (text.size() < 3 || static_cast<unsigned char>(text[0]) != kFullWidthLead0 ||
        static_cast<unsigned char>(text[1]) != kFullWidthLead1)
        return 0;
    const auto last = static_cast<unsigned char>(text[2]);
    if (last < kFullWidthZero || last > kFullWidthZero + 9)
        return 0;
    return static_cast<char>('0' + (last - kFullWidthZero));
}

std::string_view trimSpaces(std::string_view text)
{
    for (;;) {
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        else if (startsWith(text, kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        else if (endsWith(text, kIdeographicSpace))
            text.remove_suffix(kIdeographicSpace.size());
        else
            break;
    }
    return text;
}

// The one place where digits are grouped by thousands. `nextDigit` hands out
// the digits from the right, one per call, and 0 when there are no more; the
// text is written backwards so that it ends just before `end`. Returns where it
// begins. Grouping from the right needs no count of the digits beforehand, so
// a number is formatted in one pass.
template <typename NextDigit> char* writeGroupedBackwards(char* end, NextDigit nextDigit)
{
    int inGroup = 0;
    for (char digit = nextDigit(); digit != 0; digit = nextDigit()) {
        if (inGroup == 3) {
            *--end = ',';
            inGroup = 0;
        }
        *--end = digit;
        ++inGroup;
    }
    return end;
}

constexpr std::size_t groupedLength(std::size_t digits)
{
    return digits == 0 ? 0 : digits + (digits - 1) / 3;
}

} // namespace

void appendGroupedDigits(std::string& out, std::string_view digits)
{
    const std::size_t start = out.size();
    out.resize(start + groupedLength(digits.size()));
    std::size_t left = digits.size();
    writeGroupedBackwards(out.data() + out.size(), [&] { return left ? digits[--left] : '\0'; });
}

void formatAmountInto(std::string& out, std::int64_t value, std::string_view /*pattern*/)
{
    // From the magnitude as unsigned, so that even the most negative value
    // cannot overflow; values are never negative in practice. Amounts fit 32
    // bits, whose division by ten is cheaper. Every result label is written
    // here, and nothing is allocated.
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char buffer[32]; // twenty digits, six commas and a sign
    char* const end = buffer + sizeof buffer;
    char* begin = writeGroupedBackwards(end, [&magnitude]() -> char {
        if (magnitude == 0)
            return 0;
        unsigned digit = 0;
        if (magnitude > 0xFFFFFFFFu) {
            digit = unsigned(magnitude % 10);
            magnitude /= 10;
        } else {
            auto small = static_cast<std::uint32_t>(magnitude);
            digit = small % 10;
            magnitude = small / 10;
        }
        return static_cast<char>('0' + digit);
    });
    if (negative && begin != end)
        *--begin = '-';
    out.assign(begin, std::size_t(end - begin));
}

std::string formatAmount(std::int64_t value, std::string_view pattern)
{
    std::string text;
    formatAmountInto(text, value, pattern);
    return text;
}

std::string formatAmount(Amount value, std::string_view pattern)
{
    return formatAmount(static_cast<std::int64_t>(value), pattern);
}

// The text as most cells and entries hold it: ASCII digits, and commas that
// group thousands or none. Nothing when it holds anything else, for the full
// reading to judge.
std::optional<AmountReading> readPlainDigits(std::string_view text, Commas commas)
{
    char significant[16]; // room past the eight an entry holds, for the compiler's sake
    int count = 0;
    int groupDigits = 0;
    bool sawComma = false;
    bool sawDigit = false;
    for (char c : text) {
        if (c == ',') {
            if (commas == Commas::Grouping &&
                !(sawComma ? groupDigits == 3 : groupDigits >= 1 && groupDigits <= 3))
                return AmountReading{AmountReading::Status::Unreadable, 0, {}};
            sawComma = true;
            groupDigits = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        sawDigit = true;
        ++groupDigits;
        if (count == 0 && c == '0')
            continue;
        if (count == kMaxEntryDigits)
            return std::nullopt; // too large: the full reading keeps its digits
        significant[count++] = c;
    }
    if (!sawDigit || (commas == Commas::Grouping && sawComma && groupDigits != 3))
        return AmountReading{AmountReading::Status::Unreadable, 0, {}};
    AmountReading reading;
    reading.status = AmountReading::Status::Amount;
    reading.digits.assign(significant, std::size_t(count));
    for (int i = 0; i < count; ++i)
        reading.amount = reading.amount * 10 + (significant[i] - '0');
    return reading;
}

AmountReading readAmountText(std::string_view text, Commas commas)
{
    AmountReading reading;
    if (text.empty())
        return reading;
    if (std::optional<AmountReading> plain = readPlainDigits(text, commas))
        return std::move(*plain);

    std::string_view body = trimSpaces(text);
    for (std::string_view sign : kYenSigns) {
        if (startsWith(body, sign)) {
            body.remove_prefix(sign.size());
            break;
        }
    }
    if (endsWith(body, kYenSuffix))
        body.remove_suffix(kYenSuffix.size());

    reading.status = AmountReading::Status::Unreadable;
    bool sawDigit = false;
    // For grouping commas: digits since the last comma, and whether one was met.
    int groupDigits = 0;
    bool sawComma = false;
    auto commaHere = [&] {
        if (commas == Commas::Anywhere)
            return true;
        const bool fits = sawComma ? groupDigits == 3 : groupDigits >= 1 && groupDigits <= 3;
        sawComma = true;
        groupDigits = 0;
        return fits;
    };
    std::size_t i = 0;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        char digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<char>(c);
            i += 1;
        } else if (c == ',') {
            i += 1;
            if (!commaHere())
                return AmountReading{AmountReading::Status::Unreadable, 0, {}};
            continue;
        } else if (const char wide = fullWidthDigitAt(body.substr(i))) {
            digit = wide;
            i += 3;
        } else if (startsWith(body.substr(i), kFullWidthComma)) {
            i += kFullWidthComma.size();
            if (!commaHere())
                return AmountReading{AmountReading::Status::Unreadable, 0, {}};
            continue;
        } else {
            return AmountReading{AmountReading::Status::Unreadable, 0, {}};
        }
        ++groupDigits;
        sawDigit = true;
        if (digit != '0' || !reading.digits.empty())
            reading.digits.push_back(digit);
    }
    if (!sawDigit || (commas == Commas::Grouping && sawComma && groupDigits != 3))
        return AmountReading{AmountReading::Status::Unreadable, 0, {}};

    // Count the digits before accumulating them, so nothing overflows.
    if (reading.digits.size() > std::size_t(kMaxEntryDigits)) {
        reading.status = AmountReading::Status::TooLarge;
        return reading;
    }
    Amount value = 0;
    for (char d : reading.digits)
        value = value * 10 + (d - '0');
    reading.status = AmountReading::Status::Amount;
    reading.amount = value;
    return reading;
}

std::string formatAmount(std::string_view entryText, std::string_view /*pattern*/)
{
    const AmountReading reading = readAmountText(entryText);
    switch (reading.status) {
    case AmountReading::Status::Empty:
        return {};
    case AmountReading::Status::Amount:
    case AmountReading::Status::TooLarge: {
        // Zero has no significant digits and is the empty text.
        std::string text;
        appendGroupedDigits(text, reading.digits);
        return text;
    }
    case AmountReading::Status::Unreadable:
        break;
    }
    return std::string(entryText);
}

std::optional<Amount> parseAmount(std::string_view entryText)
{
    // Entries hold ASCII digits and commas; read those without building the
    // digit string, and leave everything else to the full reading.
    Amount value = 0;
    int significant = 0;
    bool sawDigit = false;
    for (char c : entryText) {
        if (c == ',')
            continue;
        if (c < '0' || c > '9') {
            const AmountReading reading = readAmountText(entryText);
            if (reading.status == AmountReading::Status::Amount)
                return reading.amount;
            return std::nullopt;
        }
        sawDigit = true;
        if (significant == 0 && c == '0')
            continue;
        if (++significant > kMaxEntryDigits)
            return std::nullopt; // too large for an entry, whatever follows

        value = value * 10 + (c - '0');
    }
    if (!sawDigit)
        return std::nullopt;
    return value;
}

bool containsDigit(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] >= '0' && text[i] <= '9') || fullWidthDigitAt(text.substr(i)))
            return true;
    }
    return false;
}

} // namespace tallivo
