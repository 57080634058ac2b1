#include "amount_text.h"

#include <array>

namespace tallivo {
namespace {

struct PatternShape {
    int mandatoryDigits = 0;
    bool grouping = false;
};

constexpr PatternShape shapeOf(std::string_view pattern)
{
    // The program's two patterns, known without reading them.
    if (pattern.data() == kDisplayPattern.data() || pattern.data() == kEntryPattern.data())
        return PatternShape{0, true};
    PatternShape shape;
    for (char c : pattern) {
        if (c == '0')
            ++shape.mandatoryDigits;
        else if (c == ',')
            shape.grouping = true;
    }
    return shape;
}

// Groups a string of ASCII digits (no leading zeros) by thousands.
std::string groupDigits(std::string_view digits, bool grouping)
{
    if (!grouping)
        return std::string(digits);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    std::size_t lead = digits.size() % 3;
    if (lead == 0)
        lead = 3;
    out.append(digits.substr(0, lead));
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out.push_back(',');
        out.append(digits.substr(i, 3));
    }
    return out;
}

std::string formatDigits(std::string_view significant, std::string_view pattern)
{
    const PatternShape shape = shapeOf(pattern);
    if (significant.size() < static_cast<std::size_t>(shape.mandatoryDigits)) {
        std::string padded(shape.mandatoryDigits - significant.size(), '0');
        padded.append(significant);
        return groupDigits(padded, shape.grouping);
    }
    return groupDigits(significant, shape.grouping);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::array<std::string_view, 2> kYenSigns = {"\u00A5", "\uFFE5"};
constexpr std::string_view kYenSuffix = "\u5186";
constexpr std::string_view kFullWidthComma = "\uFF0C";
// U+FF10..U+FF19 are EF BC 90..99 in UTF-8.
constexpr unsigned char kFullWidthLead0 = 0xEF;
constexpr unsigned char kFullWidthLead1 = 0xBC;
constexpr unsigned char kFullWidthZero = 0x90;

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

} // namespace

void formatAmountInto(std::string& out, std::int64_t value, std::string_view pattern)
{
    // Written backwards into a buffer from the magnitude as unsigned, so even
    // the most negative value cannot overflow; values are never negative in
    // practice. Twenty digits, six commas and a sign fit.
    const PatternShape shape = shapeOf(pattern);
    const bool negative = value < 0;
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::array<char, 32> buffer{};
    std::size_t begin = buffer.size();
    int written = 0;
    int inGroup = 0;
    auto put = [&](unsigned digit) {
        if (shape.grouping && inGroup == 3) {
            buffer[--begin] = ',';
            inGroup = 0;
        }
        buffer[--begin] = static_cast<char>('0' + digit);
        ++inGroup;
        ++written;
    };
    // Amounts fit 32 bits, whose division by ten is cheaper.
    while (magnitude > 0xFFFFFFFFu) {
        put(unsigned(magnitude % 10));
        magnitude /= 10;
    }
    auto small = static_cast<std::uint32_t>(magnitude);
    while (small != 0 || written < shape.mandatoryDigits) {
        put(small % 10);
        small /= 10;
    }
    if (negative && written != 0)
        buffer[--begin] = '-';
    out.assign(buffer.data() + begin, buffer.size() - begin);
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

AmountReading readAmountText(std::string_view text)
{
    AmountReading reading;
    if (text.empty())
        return reading;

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
    std::size_t i = 0;
    while (i < body.size()) {
        const auto c = static_cast<unsigned char>(body[i]);
        char digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<char>(c);
            i += 1;
        } else if (c == ',') {
            i += 1;
            continue;
        } else if (c == kFullWidthLead0 && i + 2 < body.size() &&
                   static_cast<unsigned char>(body[i + 1]) == kFullWidthLead1) {
            const auto last = static_cast<unsigned char>(body[i + 2]);
            if (last >= kFullWidthZero && last <= kFullWidthZero + 9)
                digit = static_cast<char>('0' + (last - kFullWidthZero));
            else if (body.substr(i, 3) == kFullWidthComma) {
                i += 3;
                continue;
            } else
                return AmountReading{AmountReading::Status::Unreadable, 0, {}};
            i += 3;
        } else {
            return AmountReading{AmountReading::Status::Unreadable, 0, {}};
        }
        sawDigit = true;
        if (digit != '0' || !reading.digits.empty())
            reading.digits.push_back(digit);
    }
    if (!sawDigit)
        return AmountReading{AmountReading::Status::Unreadable, 0, {}};

    // At most eight significant digits fit an entry; count before accumulating.
    if (reading.digits.size() > 8) {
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

std::string formatAmount(std::string_view entryText, std::string_view pattern)
{
    const AmountReading reading = readAmountText(entryText);
    switch (reading.status) {
    case AmountReading::Status::Empty:
        return {};
    case AmountReading::Status::Amount:
    case AmountReading::Status::TooLarge:
        if (reading.digits.empty()) // the number zero
            return formatDigits({}, pattern);
        return formatDigits(reading.digits, pattern);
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
        if (++significant > 8)
            return std::nullopt; // too large for an entry, whatever follows

        value = value * 10 + (c - '0');
    }
    if (!sawDigit)
        return std::nullopt;
    return value;
}

} // namespace tallivo
