#include "report.h"

#include "csv.h"
#include "display_width.h"
#include "text_encoding.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tallivo::cli {

using batch::Batch;
using batch::Row;
namespace {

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
    return batch.tally().count(slot) / batch::kCoinsPerRoll;
}

std::int64_t loose(const Batch& batch, int slot)
{
    return batch.tally().count(slot) % batch::kCoinsPerRoll;
}

enum class RowKind { Header, Amount, FirstTotal, Total };

// Hands the table to `visit` one row at a time (the header, one row per
// amount unless totals only, then the totals), with figures written by
// `number`: nothing is kept, so a long table needs no more memory than a row.
template <typename Number, typename Visit>
void forEachRow(const Batch& batch, const ReportOptions& options, Number number, Visit visit)
{
    std::vector<std::string> cells{"氏名", "金額"};
    for (const Denomination& d : kDenominations)
        cells.emplace_back(d.name);
    cells.emplace_back("枚数");
    visit(cells, RowKind::Header);

    if (!options.totalsOnly) {
        for (const Row& row : batch.rows()) {
            cells.clear();
            cells.push_back(row.name);
            cells.push_back(number(row.amount));
            std::int64_t pieces = 0;
            for (int slot = 0; slot < kSlotCount; ++slot) {
                cells.push_back(nisenOff(batch, slot) ? "-" : number(row.breakdown.count(slot)));
                pieces += row.breakdown.count(slot);
            }
            cells.push_back(number(pieces));
            visit(cells, RowKind::Amount);
        }
    }

    const WideTally& tally = batch.tally();
    cells = {"合計枚数", ""};
    for (int slot = 0; slot < kSlotCount; ++slot)
        cells.push_back(nisenOff(batch, slot) ? "-" : number(tally.count(slot)));
    cells.push_back(number(tally.totalCount()));
    visit(cells, RowKind::FirstTotal);

    cells = {"合計金額", number(tally.totalAmount())};
    for (int slot = 0; slot < kSlotCount; ++slot)
        cells.push_back(nisenOff(batch, slot) ? "-" : number(tally.slotValue(slot)));
    cells.emplace_back();
    visit(cells, RowKind::Total);

    if (options.bankOrder) {
        for (const bool rollsRow : {true, false}) {
            cells = {rollsRow ? "棒金(50枚)" : "バラ", ""};
            for (int slot = 0; slot < kSlotCount; ++slot) {
                const bool coin = kDenominations[slot].kind == DenominationKind::Coin;
                const std::int64_t figure = rollsRow ? rolls(batch, slot) : loose(batch, slot);
                cells.push_back(coin ? number(figure) : "");
            }
            cells.emplace_back();
            visit(cells, RowKind::Total);
        }
    }
}

void put(std::FILE* out, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), out);
}

void writeText(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    // Two passes: the column widths first, then the lines.
    std::vector<int> widths;
    forEachRow(batch, options, grouped, [&](const std::vector<std::string>& cells, RowKind) {
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], batch::displayWidth(cells[c]));
    });
    int ruleWidth = -2;
    for (int w : widths)
        ruleWidth += w + 2;
    const std::string rule = std::string(std::size_t(ruleWidth), '-') + "\n";

    std::string line;
    RowKind previous = RowKind::Header;
    forEachRow(batch, options, grouped, [&](const std::vector<std::string>& cells, RowKind kind) {
        // One rule under the header and one over the totals, unless they meet.
        if (kind == RowKind::FirstTotal && previous != RowKind::Header)
            put(out, rule);
        previous = kind;
        line.clear();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string& cell = cells[c];
            const std::string pad(std::size_t(widths[c] - batch::displayWidth(cell)), ' ');
            if (c > 0)
                line += "  ";
            // Names to the left, figures to the right.
            line += c == 0 ? cell + pad : pad + cell;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        put(out, line + "\n");
        if (kind == RowKind::Header)
            put(out, rule);
    });
}

void writeCsv(std::FILE* out, const Batch& batch, const ReportOptions& options)
{
    put(out, batch::kUtf8Bom);
    std::string line;
    forEachRow(batch, options, plain, [&](const std::vector<std::string>& cells, RowKind) {
        line.clear();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                line += ',';
            line += batch::quoteCsvCell(cells[c]);
        }
        put(out, line + "\r\n");
    });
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
        put(out, ",\n  \"bankOrder\": {\"coinsPerRoll\": " + plain(batch::kCoinsPerRoll) +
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

} // namespace tallivo::cli
