#include "report.h"

#include <string>
#include <vector>

namespace tallivo::batch {
namespace {

using Table = std::vector<std::vector<std::string>>;

std::string plain(std::int64_t value)
{
    return std::to_string(value);
}

std::string grouped(std::int64_t value)
{
    const std::string text = formatAmount(value, kDisplayPattern);
    return text.empty() ? std::string("0") : text;
}

bool nisenOff(const Batch& batch, int slot)
{
    return kDenominations[slot].optional && !batch.options().includeNisen;
}

std::int64_t rolls(const Batch& batch, int slot)
{
    return batch.tally().count(slot) / kCoinsPerRoll;
}

std::int64_t loose(const Batch& batch, int slot)
{
    return batch.tally().count(slot) % kCoinsPerRoll;
}

// The header and the rows of the table, with figures written by `number`.
template <typename Number>
Table buildTable(const Batch& batch, const ReportOptions& options, Number number)
{
    Table table;
    std::vector<std::string> header{"氏名", "金額"};
    for (const Denomination& d : kDenominations)
        header.emplace_back(d.name);
    header.emplace_back("枚数");
    table.push_back(header);

    if (!options.totalsOnly) {
        for (const Row& row : batch.rows()) {
            std::vector<std::string> cells{row.name, number(row.amount)};
            std::int64_t pieces = 0;
            for (int slot = 0; slot < kSlotCount; ++slot) {
                cells.push_back(nisenOff(batch, slot) ? "-" : number(row.breakdown.count(slot)));
                pieces += row.breakdown.count(slot);
            }
            cells.push_back(number(pieces));
            table.push_back(std::move(cells));
        }
    }

    const WideTally& tally = batch.tally();
    std::vector<std::string> counts{"合計枚数", ""};
    std::vector<std::string> values{"合計金額", number(tally.totalAmount())};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        counts.push_back(nisenOff(batch, slot) ? "-" : number(tally.count(slot)));
        values.push_back(nisenOff(batch, slot) ? "-" : number(tally.slotValue(slot)));
    }
    counts.push_back(number(tally.totalCount()));
    values.emplace_back();
    table.push_back(std::move(counts));
    table.push_back(std::move(values));

    if (options.bankOrder) {
        std::vector<std::string> rollRow{"棒金(50枚)", ""};
        std::vector<std::string> looseRow{"バラ", ""};
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const bool coin = kDenominations[slot].kind == DenominationKind::Coin;
            rollRow.push_back(coin ? number(rolls(batch, slot)) : "");
            looseRow.push_back(coin ? number(loose(batch, slot)) : "");
        }
        rollRow.emplace_back();
        looseRow.emplace_back();
        table.push_back(std::move(rollRow));
        table.push_back(std::move(looseRow));
    }
    return table;
}

void put(std::FILE* out, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), out);
}

void writeText(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    const Table table = buildTable(batch, options, grouped);
    std::vector<int> widths(table.front().size(), 0);
    for (const auto& row : table) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    const std::size_t totalsAt = table.size() - (options.bankOrder ? 4 : 2);
    std::string line;
    for (std::size_t r = 0; r < table.size(); ++r) {
        if (r == 1 || r == totalsAt) {
            int rule = 0;
            for (int w : widths)
                rule += w + 2;
            put(out, std::string(std::size_t(rule - 2), '-') + "\n");
        }
        line.clear();
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const std::string& cell = table[r][c];
            const std::string pad(std::size_t(widths[c] - displayWidth(cell)), ' ');
            if (c > 0)
                line += "  ";
            // Names to the left, figures to the right.
            line += c == 0 ? cell + pad : pad + cell;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        put(out, line + "\n");
    }
}

std::string csvCell(const std::string& cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void writeCsv(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    put(out, "\xEF\xBB\xBF");
    for (const auto& row : buildTable(batch, options, plain)) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += ',';
            line += csvCell(row[c]);
        }
        put(out, line + "\r\n");
    }
}

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

template <typename Value> std::string jsonArray(Value value)
{
    std::string out = "[";
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot > 0)
            out += ",";
        out += value(slot);
    }
    return out + "]";
}

void writeJson(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    const WideTally& tally = batch.tally();
    put(out, "{\n  \"denominations\": " + jsonArray([](int slot) {
                 return plain(kDenominations[slot].faceValue);
             }) + ",\n  \"includeNisen\": " +
                 (batch.options().includeNisen ? "true" : "false") + ",\n");
    if (!options.totalsOnly) {
        put(out, "  \"rows\": [");
        bool firstRow = true;
        for (const Row& row : batch.rows()) {
            put(out,
                std::string(firstRow ? "\n" : ",\n") + "    {\"name\": " + jsonString(row.name) +
                    ", \"amount\": " + plain(row.amount) + ", \"counts\": " +
                    jsonArray([&](int slot) { return plain(row.breakdown.count(slot)); }) + "}");
            firstRow = false;
        }
        put(out, firstRow ? "],\n" : "\n  ],\n");
    }
    put(out,
        "  \"totals\": {\"rows\": " + plain(batch.rowCount()) +
            ", \"counts\": " + jsonArray([&](int slot) { return plain(tally.count(slot)); }) +
            ", \"values\": " + jsonArray([&](int slot) { return plain(tally.slotValue(slot)); }) +
            ", \"pieces\": " + plain(tally.totalCount()) +
            ", \"amount\": " + plain(tally.totalAmount()) + "}");
    if (options.bankOrder) {
        auto coinsOnly = [&](auto value) {
            return jsonArray([&](int slot) {
                return kDenominations[slot].kind == DenominationKind::Coin ? plain(value(slot))
                                                                           : std::string("null");
            });
        };
        put(out, ",\n  \"bankOrder\": {\"coinsPerRoll\": " + plain(kCoinsPerRoll) +
                     ", \"rolls\": " + coinsOnly([&](int s) { return rolls(batch, s); }) +
                     ", \"loose\": " + coinsOnly([&](int s) { return loose(batch, s); }) + "}");
    }
    put(out, "\n}\n");
}

} // namespace

void writeReport(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    switch (options.format) {
    case Format::Text:
        writeText(out, batch, options);
        break;
    case Format::Csv:
        writeCsv(out, batch, options);
        break;
    case Format::Json:
        writeJson(out, batch, options);
        break;
    }
}

} // namespace tallivo::batch
