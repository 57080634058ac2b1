/*
 * Gathers payroll rows into a report and turns the texts people type, such as papers, layouts,
 * dates, periods and stamp labels, into values and back into printed wording. Rows enter through
 * addRow, which checks them and keeps the running totals in step; departments and printOrder then
 * work out the arrangement afresh from the stored rows at every call. reportFromEntries is the
 * short way in, from entry texts to a filled report. The lookups walk the constant tables in the
 * header, and the parsers answer with an empty optional when the text does not fit.
 */
#include "print/print_report.h"

#include "core/amount_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <unordered_map>

namespace tallivo::print {

// Leaves the id, the group and the transfer part at their defaults, so rows added this way never
// turn on hasIds or hasGroups. The checks are those of the other overload.
bool Report::addRow(long number, std::vector<std::string> names, Amount amount,
                    const AmountBreakdown& pieces)
{
    ReportRow row;
    row.number = number;
    row.names = std::move(names);
    row.amount = amount;
    row.breakdown = pieces;
    return addRow(std::move(row));
}

// The pieces must add up to the amount exactly: one 10,000 and two 1,000 are accepted for 12,000
// and refused for 12,500. Both checks come before the first change to a member, so a refused row
// leaves the flags, totals and rows as they were.
bool Report::addRow(ReportRow row)
{
    std::int64_t value = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // A negative count is refused by itself because the sum could hide it: two 10,000 and
        // minus one 5,000 would still make 15,000.
        if (row.breakdown.count(slot) < 0)
            return false;
        value += std::int64_t(row.breakdown.count(slot)) * kDenominations[slot].faceValue;
    }
    // A negative amount is compared as zero, so such a row is accepted only with no pieces at all.
    if (value != std::max<std::int64_t>(row.amount, 0))
        return false;
    m_hasIds = m_hasIds || !row.id.empty();
    m_hasGroups = m_hasGroups || !row.group.empty();
    m_totals.add(row.breakdown);
    // The move comes last, since the flags and the totals above still read from the row.
    m_rows.push_back(std::move(row));
    return true;
}

std::vector<Department> Report::departments() const
{
    std::vector<Department> departments;
    // The keys view the group strings inside m_rows, which stay put during this call. Views of the
    // names in departments would dangle when that vector grows.
    std::unordered_map<std::string_view, std::size_t> index;
    // Where the department without a name stands. It stays right during the loop because
    // departments are only appended; the rotation after the loop moves that one to the end and
    // keeps the others in order, so 営業, unnamed, 総務 becomes 営業, 総務, unnamed.
    std::optional<std::size_t> unnamed;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const ReportRow& row = m_rows[i];
        std::size_t at = 0;
        if (row.group.empty()) {
            if (!unnamed) {
                unnamed = departments.size();
                departments.emplace_back();
            }
            at = *unnamed;
        } else if (const auto found = index.find(row.group); found != index.end()) {
            at = found->second;
        } else {
            at = departments.size();
            index.emplace(row.group, at);
            departments.push_back(Department{row.group, {}, 0, {}});
        }
        Department& department = departments[at];
        department.rows.push_back(i);
        department.amount += row.amount;
        department.tally.add(row.breakdown);
    }
    // The rows nobody put in a department come after the departments.
    if (unnamed)
        std::rotate(departments.begin() + std::ptrdiff_t(*unnamed),
                    departments.begin() + std::ptrdiff_t(*unnamed) + 1, departments.end());
    return departments;
}

// Gives indices into rows(), not row numbers. With groups A, B, A the grouped order is 0, 2, 1.
std::vector<std::size_t> Report::printOrder() const
{
    std::vector<std::size_t> order;
    order.reserve(m_rows.size());
    if (grouped()) {
        for (const Department& department : departments())
            order.insert(order.end(), department.rows.begin(), department.rows.end());
    } else {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            order.push_back(i);
    }
    return order;
}

std::string Report::periodText() const
{
    if (!period.empty())
        return period;
    // A pay date never set has month and day zero, so it is not ok() and the period stays empty.
    return payDate.ok() ? monthPeriod(payDate) : std::string();
}

std::string Report::headline() const
{
    const std::string when = periodText();
    // With one of the two missing the other stands alone, without a stray space.
    if (when.empty() || title.empty())
        return when + title;
    return when + " " + title;
}

std::vector<std::string> defaultStamps()
{
    return {std::begin(kDefaultStamps), std::end(kDefaultStamps)};
}

std::optional<std::vector<std::string>> parseStamps(std::string_view text)
{
    // Commas as typed on a Japanese keyboard too: "，" and "、".
    static constexpr std::string_view kSeparators[] = {",", "，", "、"};
    std::vector<std::string> labels;
    std::string label;
    auto finish = [&] {
        const std::size_t first = label.find_first_not_of(" \t");
        const std::size_t last = label.find_last_not_of(" \t");
        labels.push_back(first == std::string::npos ? std::string()
                                                    : label.substr(first, last - first + 1));
        label.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        bool separated = false;
        for (std::string_view separator : kSeparators) {
            // Compares whole UTF-8 sequences, so a separator of several bytes is skipped in one
            // step. Near the end substr gives a shorter piece, which simply does not match.
            if (text.substr(at, separator.size()) == separator) {
                finish();
                at += separator.size();
                separated = true;
                break;
            }
        }
        if (!separated)
            label.push_back(text[at++]);
    }
    // The last label has no separator after it. This also makes an empty text, or one ending in a
    // comma, yield an empty label, which is refused below.
    finish();
    // An ideographic space around a label is a space too.
    for (std::string& l : labels) {
        static constexpr std::string_view kWide = "　";
        while (l.size() >= kWide.size() && l.compare(0, kWide.size(), kWide) == 0)
            l.erase(0, kWide.size());
        while (l.size() >= kWide.size() &&
               l.compare(l.size() - kWide.size(), kWide.size(), kWide) == 0)
            l.erase(l.size() - kWide.size());
    }
    if (labels.size() > kMaxStamps ||
        std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.empty(); }))
        return std::nullopt;
    return labels;
}

std::string joinStamps(const std::vector<std::string>& stamps)
{
    std::string text;
    for (const std::string& label : stamps)
        text += (text.empty() ? "" : ",") + label;
    return text;
}

bool isEnvelope(Paper paper)
{
    return paper == Paper::Kaku8 || paper == Paper::Naga3 || paper == Paper::Naga4;
}

// Returns a reference into the constant table, valid for the whole run. A value not in the table
// gets the first entry, A4.
const PaperName& paperInfo(Paper paper)
{
    for (const PaperName& name : kPaperNames) {
        if (name.paper == paper)
            return name;
    }
    return kPaperNames[0];
}

Report reportFromEntries(const EntryTexts& entries, bool includeNisen,
                         std::chrono::year_month_day payDate)
{
    Report report;
    report.nisenColumn = includeNisen;
    report.payDate = payDate;
    // Skipped entries leave gaps in the numbering: with only the first and third filled, the rows
    // are numbered 1 and 3. Zero and negative amounts are skipped too.
    for (int i = 0; i < kEntryCount; ++i) {
        // The same reading as Execute: blank and unreadable entries add nothing.
        if (const std::optional<Amount> amount = parseAmount(entries[i]); amount && *amount > 0)
            report.addRow(i + 1, {}, *amount, breakDownAmount(*amount, includeNisen));
    }
    return report;
}

std::string_view layoutTitle(Layout layout)
{
    for (const LayoutName& name : kLayoutNames) {
        if (name.layout == layout)
            return name.title;
    }
    return {};
}

std::optional<Layout> layoutFromOption(std::string_view option)
{
    for (const LayoutName& name : kLayoutNames) {
        if (name.option == option)
            return name.layout;
    }
    return std::nullopt;
}

std::string_view paperName(Paper paper)
{
    for (const PaperName& name : kPaperNames) {
        if (name.paper == paper)
            return name.name;
    }
    return {};
}

std::optional<Paper> paperFromName(std::string_view text)
{
    for (const PaperName& name : kPaperNames) {
        // The form of std::equal with both ends given also compares lengths, so "A" or "A44" does
        // not match A4.
        if (std::equal(text.begin(), text.end(), name.name.begin(), name.name.end(),
                       [](char a, char b) { return std::toupper(a) == std::toupper(b); }))
            return name.paper;
    }
    return std::nullopt;
}

std::string japaneseDate(std::chrono::year_month_day date)
{
    return std::to_string(int(date.year())) + "年" + std::to_string(unsigned(date.month())) + "月" +
           std::to_string(unsigned(date.day())) + "日";
}

std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text)
{
    // Exactly four, two and two digits; from_chars alone would take signs and short fields.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int parts[3] = {};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        const std::string_view field = text.substr(starts[i], lengths[i]);
        if (!std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::from_chars(field.data(), field.data() + field.size(), parts[i]);
    }
    // Digits alone do not make a date: 2026-02-30 gets this far and is refused by ok().
    const std::chrono::year_month_day date{std::chrono::year(parts[0]),
                                           std::chrono::month(unsigned(parts[1])),
                                           std::chrono::day(unsigned(parts[2]))};
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::chrono::year_month_day today()
{
    // The user's calendar day, not UTC's: a payroll printed at 8 in the morning
    // in Tokyo is dated that day.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0, while tm_mday already starts at 1: 126, 0, 25 is
    // 2026-01-25.
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(unsigned(local.tm_mon + 1)),
                                       std::chrono::day(unsigned(local.tm_mday))};
}

std::string monthPeriod(std::chrono::year_month_day date)
{
    return std::to_string(int(date.year())) + "年" + std::to_string(unsigned(date.month())) +
           "月分";
}

std::string periodFromOption(std::string_view text)
{
    // YYYY-MM: a month, written as the pages write one.
    if (text.size() == 7 && text[4] == '-') {
        // The first of the month is added only to have the month checked: "2027-01" becomes
        // "2027年1月分", while "2027-13" is no date and is returned as typed.
        if (const std::optional<std::chrono::year_month_day> date =
                parseIsoDate(std::string(text) + "-01"))
            return monthPeriod(*date);
    }
    return std::string(text);
}

std::string groupedNumber(std::int64_t value)
{
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? std::string("0") : text;
}

} // namespace tallivo::print
