/*
 * Converts the raw strings of a worksheet's XML to the text a reader of the sheet expects, one
 * value at a time and with no state kept between calls. Numbers are worked on as decimal digits
 * and not as doubles, so an amount keeps its stored digits up to the rounding. A date takes two
 * steps: a number format, by its id or its code, is first reduced to the flags of DateFormat, and
 * these then decide which parts of a serial number are written. A reference or number that does
 * not parse to its end gives nothing instead of a partial value.
 */
#include "batch/workbook_cells.h"

#include "batch/text_encoding.h"

#include <cmath>
#include <cstdio>

namespace tallivo::batch {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The civil date of a count of days from 1970-01-01 (the proleptic Gregorian
// calendar, which is what spreadsheets count in).
void civilFromDays(long long days, long long& year, int& month, int& day)
{
    // Years are counted from 1 March, which puts the leap day last, and in eras of 400 years or
    // 146097 days. Day 0 becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year,
    // month index 10, which comes out as 1 January 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

std::string columnLetters(int column)
{
    std::string letters;
    // A number system without a zero, hence the minus one before each division: 28 gives B and
    // leaves 1, which puts A in front of it, AB; 26 gives Z and leaves 0. A column below 1 gives
    // an empty string.
    while (column > 0) {
        const int digit = (column - 1) % 26;
        letters.insert(letters.begin(), char('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string cellReference(int column, long row)
{
    return columnLetters(column) + std::to_string(row);
}

std::optional<CellPosition> readCellReference(std::string_view reference)
{
    std::size_t i = 0;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    CellPosition position;
    const std::size_t lettersStart = i;
    while (i < reference.size() && ((reference[i] >= 'A' && reference[i] <= 'Z') ||
                                    (reference[i] >= 'a' && reference[i] <= 'z'))) {
        if (i - lettersStart >= 3)
            return std::nullopt;
        position.column = position.column * 26 + (lower(reference[i]) - 'a' + 1);
        ++i;
    }
    if (i == lettersStart || position.column > kWorkbookMaxColumn)
        return std::nullopt;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    const std::size_t digitsStart = i;
    while (i < reference.size() && isDigit(reference[i])) {
        if (i - digitsStart >= 7)
            return std::nullopt;
        position.row = position.row * 10 + (reference[i] - '0');
        ++i;
    }
    if (i != reference.size() || position.row > kWorkbookMaxRow)
        return std::nullopt;
    // A reference without digits is let through with row 0, for the caller to judge; a row written
    // as 0 is refused, so that row 0 keeps that one meaning.
    if (i > digitsStart && position.row == 0)
        return std::nullopt;
    return position;
}

std::optional<std::string> numberText(std::string_view stored)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
        negative = stored[i++] == '-';
    // The significant digits, and where the decimal point falls among them.
    std::string digits;
    // The value is 0.digits times ten to the power of `point`. Leading zeros are not kept: 0.05
    // leaves the digit 5 and a point of -1, and 2.5E5 the digits 25 and a point of 1, which the
    // exponent raises to 6.
    long point = 0;
    bool any = false;
    for (; i < stored.size() && isDigit(stored[i]); ++i, any = true) {
        if (digits.empty() && stored[i] == '0')
            continue;
        digits.push_back(stored[i]);
        ++point;
    }
    if (i < stored.size() && stored[i] == '.') {
        for (++i; i < stored.size() && isDigit(stored[i]); ++i, any = true) {
            if (digits.empty() && stored[i] == '0') {
                --point;
                continue;
            }
            digits.push_back(stored[i]);
        }
    }
    if (!any)
        return std::nullopt;
    if (i < stored.size() && (stored[i] == 'e' || stored[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < stored.size() && (stored[i] == '-' || stored[i] == '+'))
            down = stored[i++] == '-';
        long exponent = 0;
        const std::size_t start = i;
        for (; i < stored.size() && isDigit(stored[i]); ++i) {
            // Digits past this bound are read but no longer counted, so a long exponent cannot
            // overflow.
            if (exponent < 100000)
                exponent = exponent * 10 + (stored[i] - '0');
        }
        if (i == start)
            return std::nullopt;
        point += down ? -exponent : exponent;
    }
    if (i != stored.size())
        return std::nullopt;

    constexpr std::size_t kShownDigits = 15;
    if (digits.size() > kShownDigits) {
        const bool up = digits[kShownDigits] >= '5';
        digits.resize(kShownDigits);
        // Rounds half up in decimal, carrying over nines to the left. When all fifteen are nines,
        // a 1 goes in front and the point moves: 9999999999999995 ends as the digit 1 with a point
        // of 17, that is 10000000000000000.
        for (std::size_t at = digits.size(); up;) {
            if (at == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
                break;
            }
            --at;
            if (digits[at] == '9') {
                digits[at] = '0';
            } else {
                ++digits[at];
                break;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // Zero in any spelling leaves no digits and returns before the sign is written, so -0.0 is 0.
    if (digits.empty())
        return std::string("0");

    std::string text = negative ? "-" : "";
    constexpr long kPlainRange = 30;
    if (point > kPlainRange || point < -kPlainRange) {
        // Far from any amount: written as the spreadsheet writes it.
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        text += (point - 1 < 0 ? "E-" : "E+") + std::to_string(std::labs(point - 1));
        return text;
    }
    // With a point of 6 the digits 25 are padded to 250000; with 3, 12345 is split as 123.45; with
    // -1, 5 becomes 0.05.
    if (point <= 0) {
        text += "0." + std::string(std::size_t(-point), '0') + digits;
    } else if (std::size_t(point) >= digits.size()) {
        text += digits + std::string(std::size_t(point) - digits.size(), '0');
    } else {
        text += digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    }
    return text;
}

DateFormat builtInDateFormat(int id)
{
    DateFormat format;
    // 14-22 and 45-47 everywhere; 27-36 and 50-58 are the Japanese dates
    // (和暦 and 年月日) Excel numbers in a Japanese workbook, 32 and 33 its times.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        format.date = true;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        format.time = true;
    if (id == 22)
        format.date = format.time = true;
    format.elapsed = id == 46;
    return format;
}

DateFormat dateFormatOf(std::string_view code)
{
    DateFormat format;
    // A lone m is a month, unless an hour stands before it or seconds after it.
    bool hourBefore = false;
    // An m is left open until a later letter decides it: in mm:ss the s makes it minutes, in
    // yyyy/m/d the d makes it a month, and at the end of the code it is a month. Right after an
    // hour, as in h:mm, it counts as minutes at once.
    bool pendingMinuteOrMonth = false;
    auto settleM = [&](bool asMinute) {
        if (!pendingMinuteOrMonth)
            return;
        (asMinute ? format.time : format.date) = true;
        pendingMinuteOrMonth = false;
    };
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break; // the first section (positive numbers) decides
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos)
                break;
            i = end;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i; // an escaped character, a space as wide as one, a fill
            continue;
        }
        if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos)
                break;
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            // [h], [mm], [ss]: elapsed time; anything else is a colour, a
            // locale or a condition.
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                format.time = format.elapsed = true;
                hourBefore = lower(inside[0]) == 'h';
            }
            i = end;
            continue;
        }
        const char l = lower(c);
        // General is passed over as a word, since its g and e would otherwise count as an era and
        // turn a plain number into a date.
        if (l == 'g' && code.substr(i, 7).size() == 7) {
            std::string word;
            for (char w : code.substr(i, 7))
                word.push_back(lower(w));
            if (word == "general") {
                i += 6;
                continue;
            }
        }
        if (l == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            ++i; // the exponent of a scientific format
            continue;
        }
        switch (l) {
        case 'y':
        case 'd':
        case 'g': // the era's name (和暦)
        case 'e': // the era's year
        case 'b': // the Buddhist era's year
            settleM(false);
            format.date = true;
            hourBefore = false;
            break;
        case 'a':
            // AM/PM and A/P go with hours; aaa and aaaa are the weekday in Japanese.
            if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
                format.time = true;
                i += 4;
            } else if (code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p") {
                format.time = true;
                i += 2;
            } else {
                format.date = true;
            }
            break;
        case 'h':
            settleM(false);
            format.time = true;
            hourBefore = true;
            break;
        case 's':
            settleM(true);
            format.time = true;
            hourBefore = false;
            break;
        case 'm':
            if (hourBefore) {
                format.time = true;
            } else {
                pendingMinuteOrMonth = true;
            }
            while (i + 1 < code.size() && lower(code[i + 1]) == 'm')
                ++i;
            hourBefore = false;
            break;
        default:
            break;
        }
    }
    settleM(false);
    return format;
}

// The range test is phrased as a negation so that NaN fails it too. However the format arranges
// its parts, the text has one fixed shape: 45316.395833 is 2024-01-25 09:30:00 when the format
// shows both.
std::optional<std::string> dateText(double serial, DateFormat format, bool date1904)
{
    // 2958465 is 9999-12-31, the last day a spreadsheet shows.
    if (!(serial >= 0) || serial >= 2958466 || !format.any())
        return std::nullopt;
    long long days = static_cast<long long>(std::floor(serial));
    long long seconds = std::llround((serial - double(days)) * 86400.0);
    // The fraction of a day is rounded to a second, so 0.999999 of a day comes to 86400, which is
    // midnight of the next day and not 24:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    char buffer[64];
    std::string text;
    if (format.date) {
        long long year = 1900;
        int month = 1;
        int day = 0;
        if (date1904) {
            civilFromDays(days + (1462 - 25569), year, month, day);
        } else if (days == 60) {
            // The day the first spreadsheets counted, though 1900 was no leap year.
            month = 2;
            day = 29;
        } else if (days > 0) {
            // 25569 is 1970-01-01; before 1 March 1900 the count is one day short.
            civilFromDays(days - 25569 + (days < 60 ? 1 : 0), year, month, day);
        } // 0 is shown as the day before the first, 1900-01-00
        std::snprintf(buffer, sizeof buffer, "%04lld-%02d-%02d", year, month, day);
        text += buffer;
    }
    if (format.time) {
        long long hours = seconds / 3600;
        // 1.5 shown as elapsed time is 36:00:00; with a date beside it, the whole day is in the
        // date already and the hours stay 12.
        if (format.elapsed && !format.date)
            hours += days * 24;
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, seconds / 60 % 60,
                      seconds % 60);
        if (!text.empty())
            text += ' ';
        text += buffer;
    }
    return text;
}

void decodeEscapedCharacters(std::string& text)
{
    if (text.find("_x") == std::string::npos)
        return;
    // The unit of the escape that starts at `at`, or -1 when none does. A position too near the
    // end is also -1, which lets the look for a second half run up to the end of the text.
    auto unitAt = [&](std::size_t at) -> long {
        if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
            return -1;
        long unit = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            const int h = hexValue(text[k]);
            if (h < 0)
                return -1;
            unit = unit * 16 + h;
        }
        return unit;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        long unit = unitAt(i);
        if (unit < 0) {
            out.push_back(text[i++]);
            continue;
        }
        // The result is not looked at again: of _x005F_x000D_ the first seven characters give an
        // underscore and the rest is copied, which leaves the literal _x000D_.
        i += 7;
        std::uint32_t codePoint = std::uint32_t(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = unitAt(i);
            // Two halves make one character: _xD83D__xDE00_ gives 0x10000 + 0xF400 + 0x200,
            // U+1F600. A half without its partner becomes U+FFFD, as UTF-8 cannot hold it, and
            // what follows is read on its own.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                codePoint = 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) +
                            (std::uint32_t(low) - 0xDC00);
                i += 7;
            } else {
                codePoint = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        appendUtf8(out, codePoint);
    }
    text = std::move(out);
}

} // namespace tallivo::batch
