#include "print/print_report.h"

#include "core/amount_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>

namespace tallivo::print {

bool Report::addRow(long number, std::vector<std::string> names, Amount amount,
                    const AmountBreakdown& pieces)
{
    std::int64_t value = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (pieces.count(slot) < 0)
            return false;
        value += std::int64_t(pieces.count(slot)) * kDenominations[slot].faceValue;
    }
    if (value != std::max<std::int64_t>(amount, 0))
        return false;
    ReportRow row;
    row.number = number;
    row.names = std::move(names);
    row.amount = amount;
    row.breakdown = pieces;
    m_totals.add(row.breakdown);
    m_rows.push_back(std::move(row));
    return true;
}

Report reportFromEntries(const EntryTexts& entries, bool includeNisen,
                         std::chrono::year_month_day payDate)
{
    Report report;
    report.nisenColumn = includeNisen;
    report.payDate = payDate;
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
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(unsigned(local.tm_mon + 1)),
                                       std::chrono::day(unsigned(local.tm_mday))};
}

std::string groupedNumber(std::int64_t value)
{
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? std::string("0") : text;
}

} // namespace tallivo::print
