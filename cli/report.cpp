#include "cli/report.h"

#include "batch/csv.h"
#include "batch/display_width.h"
#include "batch/kinshu_table.h"
#include "batch/kinshu_workbook.h"
#include "batch/text_encoding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace tallivo::cli {
namespace {

using batch::KinshuTable;
using namespace std::string_view_literals;

enum class RowKind { Header, Amount, Totals, Footer };

constexpr const char* kBankColumnTitle = "銀行から";

// Hands the table to `visit` a row at a time: the header, a row per amount
// (unless totals only), the totals, the bank order and the footer. Nothing is
// kept, so a long table needs no more memory than a row. False when reading
// the rows or a visit fails.
// `amountRow`, when given, writes each amount's row itself, straight from
// the row (the long part of a table, which its cells as strings would slow).
template <typename Visit, typename AmountRow = std::nullptr_t>
bool forEachRow(const ReportData& data, const ReportOptions& options, KinshuTable::Number number,
                bool footer, Visit visit, AmountRow amountRow = nullptr)
{
    KinshuTable table(data.nameTitles, data.nisenColumn, number);
    // With a stock, a last column says why a row takes pieces from the bank.
    KinshuTable::Cells withBank;
    auto withReason = [&](const KinshuTable::Cells& cells,
                          const std::string& reason) -> const KinshuTable::Cells& {
        if (!data.withStock)
            return cells;
        withBank = cells;
        withBank.push_back(reason);
        return withBank;
    };
    if (!visit(withReason(table.header(), kBankColumnTitle), RowKind::Header, nullptr))
        return false;
    if (!options.totalsOnly && data.rows) {
        if (!data.rows->rewind())
            return false;
        ReportRow row;
        while (data.rows->next(row)) {
            if (!row.envelope)
                continue; // paid only by transfer: counted in the footer
            if constexpr (std::is_same_v<AmountRow, std::nullptr_t>) {
                if (!visit(withReason(table.row(row.names, row.amount, row.pieces),
                                      describeBankReason(row.bank)),
                           RowKind::Amount, &row))
                    return false;
            } else if (!amountRow(row)) {
                return false;
            }
        }
    }
    const WideTally& tally = data.totals->tally();
    if (!visit(table.countTotals(tally), RowKind::Totals, nullptr) ||
        !visit(table.valueTotals(tally), RowKind::Totals, nullptr))
        return false;
    const BankOrder order = data.bankOrder ? *data.bankOrder : BankOrder(tally);
    if (options.bankOrder) {
        if (!visit(table.bankPacks(order), RowKind::Totals, nullptr) ||
            !visit(table.bankLoose(order), RowKind::Totals, nullptr))
            return false;
    }
    if (!footer)
        return true;
    std::vector<std::string> cells(std::size_t(table.nameColumnCount()));
    auto line = [&](const char* caption, std::int64_t figure) {
        cells[0] = caption;
        cells.resize(std::size_t(table.nameColumnCount()));
        cells.push_back(number(figure));
        return visit(cells, RowKind::Footer, nullptr);
    };
    if (!line("人数", data.totals->rowCount()))
        return false;
    if (data.skippedLines && !line("読み飛ばした行", *data.skippedLines))
        return false;
    if (data.payments) {
        for (const auto& [caption, figure] : paymentLines(*data.payments)) {
            if (!line(caption.c_str(), figure))
                return false;
        }
    }
    if (data.withStock && !line("在庫で払えない行", data.rowsShortOfStock))
        return false;
    if (data.withStock && data.rowsKeptToTheCoinLimit > 0 &&
        !line("うち硬貨 20 枚の上限を守るため", data.rowsKeptToTheCoinLimit))
        return false;
    if (options.bankOrder && data.fee && !line("手数料", *data.fee))
        return false;
    return true;
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most names hold nothing terminalText changes: no control character (C0,
// DEL, or C1, which starts with 0xC2), no mark that reorders text (U+200E,
// U+200F, U+202A-U+202E and U+2066-U+2069 start with 0xE2, U+061C with 0xD8)
// and nothing that is not UTF-8. False may still be such a name.
bool mayBeShownAsItIs(std::string_view text)
{
    unsigned changed = 0; // without a branch, so it goes many bytes at once
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        changed |= unsigned(b < 0x20) | unsigned(b == 0x7F) | unsigned(b == 0xC2) |
                   unsigned(b == 0xD8) | unsigned(b == 0xE2);
    }
    return changed == 0;
}

// A name as terminalText writes it, appended; the columns it takes.
int appendTerminalText(std::string& out, std::string_view text)
{
    if (const std::optional<int> width =
            mayBeShownAsItIs(text) ? batch::displayWidthOfUtf8(text) : std::nullopt) {
        out.append(text);
        return *width;
    }
    const std::string shown = terminalText(text);
    out += shown;
    return batch::displayWidth(shown);
}

// Figures written straight into a row's bytes, as KinshuTable::plain and
// KinshuTable::grouped write them; each returns the end of what it wrote
// (at most 27 bytes). Two digits at a time from a table.
constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324"
                               "25262728293031323334353637383940414243444546474849"
                               "50515253545556575859606162636465666768697071727374"
                               "75767778798081828384858687888990919293949596979899";

// The digits of `value` written backwards, ending at `end`; their start.
char* digitsBefore(char* end, std::uint64_t value)
{
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * value, 2);
    } else {
        *--end = char('0' + value);
    }
    return end;
}

std::uint64_t magnitudeOf(std::int64_t value)
{
    return value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
}

char* putPlain(char* out, std::int64_t value)
{
    if (value >= 0 && value < 10) { // most counts
        *out = char('0' + value);
        return out + 1;
    }
    if (value < 0)
        *out++ = '-';
    // Written in place from the last digit, once their number is known.
    const std::uint64_t magnitude = magnitudeOf(value);
    int digits = 1;
    for (std::uint64_t power = 10; digits < 20 && magnitude >= power; power *= 10)
        ++digits;
    digitsBefore(out + digits, magnitude);
    return out + digits;
}

// What a figure's cell takes at most, and what is written for one at once.
constexpr std::size_t kFigureRoom = 32;
constexpr std::array<char, 16> kSpaces = [] {
    std::array<char, 16> spaces{};
    spaces.fill(' ');
    return spaces;
}();
constexpr std::array<char, kFigureRoom> kDash = {'-'}; // the 2,000 yen cell without the note

// grouped(), written backwards to end at `end`; its start.
char* groupedBefore(char* end, std::int64_t value)
{
    std::uint64_t magnitude = magnitudeOf(value);
    while (magnitude >= 1000) {
        const auto group = unsigned(magnitude % 1000);
        magnitude /= 1000;
        end -= 4;
        end[0] = ',';
        end[1] = char('0' + group / 100);
        std::memcpy(end + 2, kDigitPairs + 2 * (group % 100), 2);
    }
    end = digitsBefore(end, magnitude);
    if (value < 0)
        *--end = '-';
    return end;
}

// What the bank column says for each reason, made once.
std::array<std::string, 3> bankReasonTexts()
{
    return {describeBankReason(BankReason(0)), describeBankReason(BankReason(1)),
            describeBankReason(BankReason(2))};
}

bool writeText(OutputSink& out, const ReportData& data, const ReportOptions& options)
{
    const std::size_t names = std::max<std::size_t>(1, data.nameTitles.size());
    // Names and the bank column to the left, figures to the right.
    const std::size_t bankColumn = names + kSlotCount + 2;
    auto leftAligned = [&](std::size_t c) {
        return c < names || (data.withStock && c == bankColumn);
    };
    auto widthOf = [&](std::size_t c, const std::string& cell) {
        return c < names       ? terminalWidth(cell)
               : isAscii(cell) ? int(cell.size())
                               : batch::displayWidth(cell);
    };
    // The column widths first: of the rows as the spool noted them while the
    // input was read, and of the few other lines (the header, the totals, the
    // footer) by measuring them; else of all of them, in a pass of its own.
    std::vector<int> widths;
    auto widen = [&](std::size_t c, int width) {
        widths.resize(std::max(widths.size(), c + 1), 0);
        widths[c] = std::max(widths[c], width);
    };
    const bool noted = data.maxima && data.rows && !options.totalsOnly;
    ReportOptions measuring = options;
    measuring.totalsOnly = options.totalsOnly || noted;
    const bool measured =
        forEachRow(data, measuring, KinshuTable::grouped, true,
                   [&](const std::vector<std::string>& cells, RowKind, const ReportRow*) {
                       for (std::size_t c = 0; c < cells.size(); ++c)
                           widen(c, widthOf(c, cells[c]));
                       return true;
                   });
    if (!measured)
        return false;
    if (noted && data.maxima->rows > 0) {
        const ColumnMaxima& maxima = *data.maxima;
        auto figure = [](std::int64_t value) { return int(KinshuTable::grouped(value).size()); };
        for (std::size_t c = 0; c < names; ++c)
            widen(c, c < maxima.nameWidths.size() ? maxima.nameWidths[c] : 0);
        widen(names, figure(maxima.amount));
        for (int slot = 0; slot < kSlotCount; ++slot)
            widen(names + 1 + std::size_t(slot), kDenominations[slot].optional && !data.nisenColumn
                                                     ? 1
                                                     : figure(maxima.counts.count(slot)));
        widen(names + 1 + kSlotCount, figure(maxima.pieces));
        for (std::size_t reason = 0; data.withStock && reason < maxima.bankReasons.size();
             ++reason) {
            if (maxima.bankReasons[reason])
                widen(bankColumn, batch::displayWidth(describeBankReason(BankReason(reason))));
        }
    }
    int ruleWidth = -2;
    for (int w : widths)
        ruleWidth += w + 2;
    const std::string rule = std::string(std::size_t(std::max(ruleWidth, 0)), '-') + "\n";

    std::string line;
    RowKind previous = RowKind::Header;
    const std::array<std::string, 3> reasons = bankReasonTexts();
    // Room for a row's figures: the padding of its last name, and each
    // figure's column with the two spaces before it.
    std::size_t room = 0;
    for (int w : widths)
        room += std::size_t(std::max(w, 0)) + 2;
    std::vector<char> figures(room + kFigureRoom * (kSlotCount + 3));
    std::array<char, 2 * kFigureRoom> digits{}; // a figure, and room to read past it
    // An amount's row, as the cells of KinshuTable::row would be laid out.
    auto amountRow = [&](const ReportRow& row) {
        previous = RowKind::Amount;
        line.clear();
        std::size_t spaces = 0;
        for (std::size_t c = 0; c < names; ++c) {
            if (c > 0)
                spaces += 2;
            line.append(spaces, ' ');
            int width = 0;
            if (c < row.names.size() && c < row.shownNames.size()) {
                width = row.shownNames[c].width;
                if (row.shownNames[c].asIs)
                    line += row.names[c];
                else
                    line += terminalText(row.names[c]);
            } else if (c < row.names.size()) {
                width = appendTerminalText(line, row.names[c]);
            }
            spaces = std::size_t(widths[c] - width);
        }
        // The figures' cells are padded and written in one buffer, then
        // added to the line at once; spaces and digits go in by fixed
        // lengths past what a cell needs (the buffer has room), the next
        // cell writing over the rest.
        char* at = figures.data();
        auto rightAligned = [&](std::size_t c, const char* text, std::size_t length) {
            const std::size_t pad = spaces + 2 + std::size_t(std::max(widths[c] - int(length), 0));
            for (std::size_t i = 0; i < pad; i += kSpaces.size())
                std::memcpy(at + i, kSpaces.data(), kSpaces.size());
            std::memcpy(at + pad, text, kFigureRoom);
            at += pad + length;
            spaces = 0;
        };
        auto figure = [&](std::size_t c, std::int64_t value) {
            char* const end = digits.data() + kFigureRoom;
            if (value >= 0 && value < 10) { // most counts
                end[-1] = char('0' + value);
                rightAligned(c, end - 1, 1);
                return;
            }
            const char* start = groupedBefore(end, value);
            rightAligned(c, start, std::size_t(end - start));
        };
        figure(names, row.amount);
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::size_t c = names + 1 + std::size_t(slot);
            if (kDenominations[slot].optional && !data.nisenColumn)
                rightAligned(c, kDash.data(), 1);
            else
                figure(c, row.pieces.count(slot));
            pieces += row.pieces.count(slot);
        }
        figure(names + 1 + kSlotCount, pieces);
        line.append(figures.data(), std::size_t(at - figures.data()));
        if (data.withStock) {
            line += "  ";
            line += reasons[std::size_t(row.bank) % reasons.size()];
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        line += '\n';
        return out.write(line, &row);
    };
    return forEachRow(
        data, options, KinshuTable::grouped, true,
        [&](const std::vector<std::string>& cells, RowKind kind, const ReportRow* row) {
            // One rule under the header and one over the totals, unless they meet.
            if (kind == RowKind::Totals && previous == RowKind::Amount && !out.write(rule, nullptr))
                return false;
            previous = kind;
            line.clear();
            // The spaces between cells and their padding go in at once,
            // before the next cell (none at the end of the line).
            std::size_t spaces = 0;
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    spaces += 2;
                if (leftAligned(c)) {
                    line.append(spaces, ' ');
                    const int width = c < names ? appendTerminalText(line, cells[c])
                                                : (line += cells[c], widthOf(c, cells[c]));
                    spaces = std::size_t(widths[c] - width);
                } else {
                    line.append(spaces + std::size_t(widths[c] - widthOf(c, cells[c])), ' ');
                    line += cells[c];
                    spaces = 0;
                }
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            line += '\n';
            if (!out.write(line, row))
                return false;
            return kind != RowKind::Header || out.write(rule, nullptr);
        },
        amountRow);
}

bool writeCsv(OutputSink& out, const ReportData& data, const ReportOptions& options)
{
    // A byte order mark tells spreadsheets the file is UTF-8; CP932 has none.
    if (options.encoding != batch::Encoding::Cp932 && !out.write(batch::kUtf8Bom, nullptr))
        return false;
    const std::size_t names = std::max<std::size_t>(1, data.nameTitles.size());
    std::string line;
    const std::array<std::string, 3> reasons = bankReasonTexts();
    // An amount's row, as the cells of KinshuTable::row would be written.
    auto amountRow = [&](const ReportRow& row) {
        line.clear();
        for (std::size_t c = 0; c < names; ++c) {
            if (c > 0)
                line += ',';
            if (c < row.names.size())
                batch::appendCsvTextCell(line, row.names[c]);
        }
        // The figures, each at most 21 bytes with its comma, at once.
        char figures[(kSlotCount + 2) * 24];
        char* at = figures;
        *at++ = ',';
        at = putPlain(at, row.amount);
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            *at++ = ',';
            if (kDenominations[slot].optional && !data.nisenColumn)
                *at++ = '-';
            else
                at = putPlain(at, row.pieces.count(slot));
            pieces += row.pieces.count(slot);
        }
        *at++ = ',';
        at = putPlain(at, pieces);
        line.append(figures, std::size_t(at - figures));
        if (data.withStock) {
            line += ',';
            batch::appendQuotedCell(line, reasons[std::size_t(row.bank) % reasons.size()], ',');
        }
        line += "\r\n";
        return out.write(line, &row);
    };
    const bool written = forEachRow(
        data, options, KinshuTable::plain, false,
        [&](const std::vector<std::string>& cells, RowKind kind, const ReportRow* row) {
            line.clear();
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    line += ',';
                if (kind == RowKind::Amount && c < names)
                    batch::appendCsvTextCell(line, cells[c]);
                else if (kind == RowKind::Amount && c < names + kSlotCount + 2)
                    line += cells[c]; // a figure, or "-": nothing to quote
                else
                    batch::appendQuotedCell(line, cells[c], ',');
            }
            line += "\r\n";
            return out.write(line, row);
        },
        amountRow);
    if (!written)
        return false;
    if (data.skippedLines &&
        !out.write("読み飛ばした行," + std::to_string(*data.skippedLines) + "\r\n", nullptr))
        return false;
    if (data.payments) {
        for (const auto& [caption, figure] : paymentLines(*data.payments)) {
            if (!out.write(caption + "," + std::to_string(figure) + "\r\n", nullptr))
                return false;
        }
    }
    return true;
}

// The same rows as the CSV, on the workbook's first sheet, and the 金種別集計.
bool writeXlsx(OutputSink& out, const ReportData& data, const ReportOptions& options)
{
    batch::KinshuWorkbookInfo info;
    info.period = options.period;
    info.author = batch::accountName();
    info.textColumns.assign(std::max<std::size_t>(1, data.nameTitles.size()), true);
    batch::KinshuWorkbook book(info);
    const bool rows =
        forEachRow(data, options, KinshuTable::plain, false,
                   [&](const std::vector<std::string>& cells, RowKind kind, const ReportRow*) {
                       if (kind == RowKind::Header)
                           book.header(cells);
                       else if (kind == RowKind::Amount)
                           book.row(cells);
                       else
                           book.totals(cells);
                       return true;
                   });
    if (!rows)
        return false;
    if (data.skippedLines)
        book.totals({"読み飛ばした行", std::to_string(*data.skippedLines)});
    if (data.payments) {
        for (const auto& [caption, figure] : paymentLines(*data.payments))
            book.totals({caption, std::to_string(figure)});
    }
    const BankOrder order = data.bankOrder ? *data.bankOrder : BankOrder(data.totals->tally());
    book.summary(data.totals->tally(), order, data.nisenColumn);
    const Result<std::string> bytes = book.finish();
    if (!bytes) {
        std::fprintf(stderr, "tallivo-cli: the workbook could not be made: %s\n",
                     bytes.error().reason.c_str());
        return false;
    }
    return out.write(*bytes, nullptr);
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    // Most names need no escape: one look at every byte, without a branch.
    unsigned escaped = 0;
    for (const char c : text)
        escaped |= unsigned(static_cast<unsigned char>(c) < 0x20) | unsigned(c == '"') |
                   unsigned(c == '\\');
    if (!escaped) {
        out.append(text);
        out += '"';
        return;
    }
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
    out += '"';
}

std::string jsonString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

void appendPlain(std::string& out, std::int64_t value)
{
    char figure[24];
    out.append(figure, std::size_t(putPlain(figure, value) - figure));
}

void appendCounts(std::string& out, const AmountBreakdown& counts)
{
    char text[kSlotCount * 24];
    char* at = text;
    *at++ = '[';
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slot > 0)
            *at++ = ',';
        at = putPlain(at, counts.count(slot));
    }
    *at++ = ']';
    out.append(text, std::size_t(at - text));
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

bool writeJson(OutputSink& out, const ReportData& data, const ReportOptions& options)
{
    using batch::KinshuTable;
    const auto plain = KinshuTable::plain;
    const batch::Batch& totals = *data.totals;
    const WideTally& tally = totals.tally();
    const bool severalNames = data.nameTitles.size() > 1;
    if (!out.write("{\n  \"denominations\": " + jsonArray([](int slot) {
                       return KinshuTable::plain(kDenominations[slot].faceValue);
                   }) +
                       ",\n  \"includeNisen\": " + (data.nisenColumn ? "true" : "false") + ",\n",
                   nullptr))
        return false;
    if (!options.totalsOnly) {
        if (!out.write("  \"rows\": [", nullptr))
            return false;
        bool firstRow = true;
        if (data.rows) {
            if (!data.rows->rewind())
                return false;
            ReportRow row;
            std::string text; // reused from row to row
            while (data.rows->next(row)) {
                if (!row.envelope)
                    continue; // listed under noEnvelope
                text.assign(firstRow ? "\n    {\"name\": "sv : ",\n    {\"name\": "sv);
                appendJsonString(text, row.names.empty() ? std::string_view() : row.names[0]);
                if (severalNames) {
                    text += ", \"names\": ["sv;
                    for (std::size_t i = 0; i < row.names.size(); ++i) {
                        if (i > 0)
                            text += ", "sv;
                        appendJsonString(text, row.names[i]);
                    }
                    text += ']';
                }
                text += ", \"amount\": "sv;
                appendPlain(text, row.amount);
                text += ", \"counts\": "sv;
                appendCounts(text, row.pieces);
                if (row.transfer > 0) {
                    text += ", \"transfer\": "sv;
                    appendPlain(text, row.transfer);
                }
                if (row.fromBank != AmountBreakdown{}) {
                    text += ", \"fromBank\": "sv;
                    appendCounts(text, row.fromBank);
                }
                if (row.bank != BankReason::None)
                    text +=
                        std::string(", \"bankReason\": ") +
                        (row.bank == BankReason::CoinLimit ? "\"coinLimit\"" : "\"shortOfStock\"");
                text += "}";
                if (!out.write(text, &row))
                    return false;
                firstRow = false;
            }
        }
        if (!out.write(firstRow ? "],\n" : "\n  ],\n", nullptr))
            return false;
        // Those paid only by transfer, by name, so that nobody is left out
        // without a word.
        if (data.payments && data.rows) {
            if (!out.write("  \"noEnvelope\": [", nullptr) || !data.rows->rewind())
                return false;
            bool first = true;
            ReportRow row;
            while (data.rows->next(row)) {
                if (row.envelope)
                    continue;
                const std::string name = row.names.empty() ? std::string() : row.names[0];
                std::string text =
                    std::string(first ? "\n" : ",\n") + "    {\"name\": " + jsonString(name);
                if (!row.id.empty())
                    text += ", \"id\": " + jsonString(row.id);
                text += ", \"line\": " + plain(row.line) +
                        ", \"transfer\": " + plain(row.transfer) + "}";
                if (!out.write(text, &row))
                    return false;
                first = false;
            }
            if (!out.write(first ? "],\n" : "\n  ],\n", nullptr))
                return false;
        }
    }
    std::string text =
        "  \"totals\": {\"rows\": " + plain(totals.rowCount()) +
        ", \"counts\": " + jsonArray([&](int slot) { return plain(tally.count(slot)); }) +
        ", \"values\": " + jsonArray([&](int slot) { return plain(tally.slotValue(slot)); }) +
        ", \"pieces\": " + plain(tally.totalCount()) +
        ", \"amount\": " + plain(tally.totalAmount());
    if (data.skippedLines)
        text += ", \"skippedLines\": " + plain(*data.skippedLines);
    if (data.payments) {
        const batch::PaymentTally& p = *data.payments;
        text += ", \"payments\": {\"people\": " + plain(p.people) +
                ", \"envelopes\": " + plain(p.envelopes) + ", \"cash\": " + plain(p.cash) +
                ", \"byTransfer\": " + plain(p.byTransfer) +
                ", \"transfer\": " + plain(p.transfer) + ", \"split\": " + plain(p.split) +
                ", \"noEnvelope\": " + plain(p.noEnvelope) + ", \"wayCash\": " + plain(p.wayCash) +
                ", \"wayTransfer\": " + plain(p.wayTransfer) + "}";
    }
    if (data.withStock)
        text += ", \"rowsShortOfStock\": " + plain(data.rowsShortOfStock) +
                ", \"rowsKeptToTheCoinLimit\": " + plain(data.rowsKeptToTheCoinLimit);
    text += "}";
    if (options.bankOrder) {
        const BankOrder order = data.bankOrder ? *data.bankOrder : BankOrder(tally);
        auto only = [&](DenominationKind kind) {
            return jsonArray([&](int slot) {
                return kDenominations[slot].kind == kind ? plain(order.bundles(slot))
                                                         : std::string("null");
            });
        };
        text += ",\n  \"bankOrder\": {\"notesPerBundle\": " + plain(kNotesPerBundle) +
                ", \"coinsPerRoll\": " + plain(kCoinsPerRoll) +
                ", \"bundles\": " + only(DenominationKind::Note) +
                ", \"rolls\": " + only(DenominationKind::Coin) +
                ", \"loose\": " + jsonArray([&](int slot) { return plain(order.loose(slot)); }) +
                ", \"pieces\": " + plain(order.totalPieces());
        if (data.fee)
            text += ", \"fee\": " + plain(*data.fee) +
                    ", \"feeProfile\": " + jsonString(data.feeProfileName);
        text += "}";
    }
    return out.write(text + "\n}\n", nullptr);
}

} // namespace

std::vector<std::pair<std::string, std::int64_t>> paymentLines(const batch::PaymentTally& tally)
{
    std::vector<std::pair<std::string, std::int64_t>> lines;
    if (tally.wayCash + tally.wayTransfer > 0)
        lines.emplace_back("支払区分が現金の人", tally.wayCash);
    lines.emplace_back("振込の人", tally.byTransfer);
    lines.emplace_back("振込額の合計", tally.transfer);
    lines.emplace_back("うち現金と併せて払う人", tally.split);
    lines.emplace_back("現金なし (封筒なし)", tally.noEnvelope);
    return lines;
}

std::string terminalText(std::string_view text, bool keepTabs)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const batch::DecodedCharacter c = batch::decodeUtf8(text.substr(i));
        char escape[12];
        if (c.length == 0) { // not UTF-8: the byte, escaped
            std::snprintf(escape, sizeof escape, "\\x%02X",
                          unsigned(static_cast<unsigned char>(text[i])));
            out += escape;
            ++i;
            continue;
        }
        const std::uint32_t cp = c.codePoint;
        const bool control = (cp < 0x20 && !(keepTabs && cp == '\t')) || (cp >= 0x7F && cp <= 0x9F);
        const bool reordering = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
                                cp == 0x200E || cp == 0x200F || cp == 0x061C;
        if (control && cp < 0x100) {
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(cp));
            out += escape;
        } else if (reordering) {
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(cp));
            out += escape;
        } else {
            out.append(text.substr(i, c.length));
        }
        i += c.length;
    }
    return out;
}

ShownName shownName(std::string_view text)
{
    // One pass over what most names hold: printable ASCII, and characters of
    // three bytes whose lead is none that terminalText looks at (0xE2) nor
    // one that needs more than its followers checked (0xE0, 0xED).
    int columns = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            ++columns;
            ++i;
            continue;
        }
        if (c < 0xE1 || c == 0xE2 || c == 0xED || c > 0xEF || text.size() - i < 3)
            break;
        const auto c1 = static_cast<unsigned char>(text[i + 1]);
        const auto c2 = static_cast<unsigned char>(text[i + 2]);
        if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80)
            break;
        columns += batch::codePointWidth((std::uint32_t(c & 0x0F) << 12) |
                                         (std::uint32_t(c1 & 0x3F) << 6) | (c2 & 0x3F));
        i += 3;
    }
    if (i == text.size())
        return {columns, true};
    // Anything else the whole way.
    if (const std::optional<int> width =
            mayBeShownAsItIs(text) ? batch::displayWidthOfUtf8(text) : std::nullopt)
        return {*width, true};
    return {batch::displayWidth(terminalText(text)), false};
}

int terminalWidth(std::string_view text)
{
    return shownName(text).width;
}

void ColumnMaxima::see(const ReportRow& row)
{
    std::vector<ShownName> shown;
    for (const std::string& name : row.names)
        shown.push_back(shownName(name));
    see(row, shown);
}

void ColumnMaxima::see(const ReportRow& row, const std::vector<ShownName>& shown)
{
    if (!row.envelope)
        return; // not in the table: listed in the footer's figures only
    ++rows;
    if (nameWidths.size() < shown.size())
        nameWidths.resize(shown.size(), 0);
    for (std::size_t i = 0; i < shown.size(); ++i)
        nameWidths[i] = std::max(nameWidths[i], shown[i].width);
    amount = std::max(amount, row.amount);
    std::int64_t all = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        counts.counts[std::size_t(slot)] =
            std::max(counts.counts[std::size_t(slot)], row.pieces.count(slot));
        all += row.pieces.count(slot);
    }
    pieces = std::max(pieces, all);
    if (std::size_t(row.bank) < bankReasons.size())
        bankReasons[std::size_t(row.bank)] = true;
}

bool writeReport(OutputSink& out, const ReportData& data, const ReportOptions& options)
{
    switch (options.format) {
    case Format::Text:
        return writeText(out, data, options);
    case Format::Csv:
        return writeCsv(out, data, options);
    case Format::Json:
        return writeJson(out, data, options);
    case Format::Xlsx:
        return writeXlsx(out, data, options);
    }
    return false;
}

} // namespace tallivo::cli
