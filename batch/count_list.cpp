/*
 * Reads a typed or spreadsheet-saved list of denominations and counts into per-slot figures, and
 * writes piece counts back out in the same form. Both public readers hand their text to one line
 * reader, which decodes it, splits and checks each line, and passes every accepted entry to a
 * callback that stores it in the result. Rejected lines go to the problem list while reading
 * continues, so a result with problems still holds the entries that did fit; check ok() before
 * using the figures.
 */
#include "batch/count_list.h"

#include "batch/csv.h"
#include "batch/kinshu_table.h"
#include "batch/text_encoding.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "core/cash_rule.h"

#include <array>

namespace tallivo::batch {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// Returns a view into the caller's text, so that text must outlive it. Each pass tests again from
// the new edge, so ASCII blanks and three-byte ideographic spaces come off in whatever order they
// are mixed. The back loop checks the size first because the unsigned subtraction would wrap on
// shorter text.
std::string_view trimmed(std::string_view text)
{
    for (;;) {
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
            text.remove_prefix(1);
        else if (text.substr(0, kIdeographicSpace.size()) == kIdeographicSpace)
            text.remove_prefix(kIdeographicSpace.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
            text.remove_suffix(1);
        else if (text.size() >= kIdeographicSpace.size() &&
                 text.substr(text.size() - kIdeographicSpace.size()) == kIdeographicSpace)
            text.remove_suffix(kIdeographicSpace.size());
        else
            break;
    }
    return text;
}

// Tries the denomination names first, then reads the cell as an amount, so "1,000" and "1000" lead
// to the same slot. Text that is no amount gives nullopt.
std::optional<int> readFace(std::string_view cell)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (cell == kDenominations[slot].name)
            return slot;
    }
    const AmountReading reading = readAmountText(cell, Commas::Grouping);
    if (reading.status != AmountReading::Status::Amount)
        return std::nullopt;
    return slotOfFace(reading.amount);
}

// A tab outranks "=", and "=" outranks a comma. That order is what keeps "100=1,200" as the two
// fields "100" and "1,200" instead of three.
std::vector<std::string> fieldsOf(std::string_view line)
{
    std::vector<std::string> fields;
    if (line.find('\t') != std::string_view::npos) {
        fields = splitFields(line, '\t');
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
        fields = {std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))};
    } else {
        fields = splitFields(line, ',');
    }
    for (std::string& field : fields)
        field = std::string(trimmed(field));
    // At least two fields are kept, so "1000,," ends as a face with an empty count and is judged
    // on its count, not on its shape.
    while (fields.size() > 2 && fields.back().empty())
        fields.pop_back();
    return fields;
}

// One entry of a list: a denomination and its count, or unlimited ("*").
struct ListEntry {
    // Index into kDenominations.
    int slot = 0;
    std::int64_t count = 0; // every piece: the loose ones and the packs'
    // When set, count carries no meaning and must not be used.
    bool unlimited = false;
    // The pieces after the "+", or the whole count when no packs are given.
    std::int64_t loose = 0;
    std::int64_t packs = 0;
};

// Reads a list of counts by the form above: each entry to `put`, each line
// that does not fit to `problems`, and the header line passed over. A stock
// may count up to `maxCount` and say "*" for a denomination nobody counts.
template <typename Put>
void readListLines(std::string_view input, std::int64_t maxCount, bool stock,
                   std::vector<ReadProblem>& problems, std::optional<ReadProblem>& header, Put put)
{
    // The mark has to go before the first line is read, or it would stick to the first face and
    // make it unreadable.
    if (input.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        input.remove_prefix(kUtf8Bom.size());
    // Owns the converted text. The input view is pointed at it, so it has to live until the loop
    // below ends.
    std::string decoded;
    if (!isValidUtf8(input)) {
        Cp932Decoder decoder;
        std::string rest;
        decoder.decode(input, decoded);
        decoder.finish(rest);
        decoded += rest;
        input = decoded;
    }

    // The line on which each slot was accepted. Lines are numbered from 1, so 0 means not seen
    // yet.
    std::array<long, kSlotCount> seenOn{};
    // Becomes true at the first line taken as data or as the header; after that no line can pass
    // as a header. Lines with the wrong number of fields leave it alone.
    bool anyRow = false;
    long lineNumber = 0;
    while (!input.empty()) {
        ++lineNumber;
        // With no newline left, find gives npos and the minimum takes the whole rest as the last
        // line. The same clamp below keeps remove_prefix within the text.
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = trimmed(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
        if (line.empty() || line.front() == '#')
            continue;

        // Only records the problem; the caller has to skip the line itself.
        auto bad = [&](std::string reason) {
            problems.push_back(ReadProblem{lineNumber, std::string(line), std::move(reason)});
        };
        const std::vector<std::string> fields = fieldsOf(line);
        if (fields.size() < 2) {
            bad("金種,枚数 の形で書いてください");
            continue;
        }
        // An unquoted "1000,1,200" lands here with three fields, hence the hint about quoting.
        if (fields.size() > 2) {
            bad("列が多すぎます。金種,枚数 の二つにしてください "
                "(桁区切りのある枚数は \"1,200\" のように引用符で囲みます)");
            continue;
        }
        std::string_view countCell = fields[1];
        // The suffix is three bytes in UTF-8. Trimming again lets "3 枚" become "3".
        if (countCell.size() >= 3 && countCell.substr(countCell.size() - 3) == "枚")
            countCell = trimmed(countCell.substr(0, countCell.size() - 3));
        const std::optional<int> slot = readFace(fields[0]);
        const bool unlimited = stock && countCell == "*";
        // "2帯+35", "1本+14", "3本": packs, then the loose pieces.
        std::int64_t packs = 0;
        // npos is the largest value, so the minimum is the first unit found, or npos when neither
        // occurs.
        const std::size_t unitAt = std::min(countCell.find("帯"), countCell.find("本"));
        // The unit can only be checked against a known denomination; without a slot the line goes
        // on to the checks below.
        if (slot && unitAt != std::string_view::npos) {
            const bool bundle = countCell.substr(unitAt, 3) == "帯";
            const bool note = kDenominations[*slot].kind == DenominationKind::Note;
            if (bundle != note) {
                bad(note ? "札は帯 (100 枚) で数えます" : "硬貨は本 (50 枚) で数えます");
                anyRow = true;
                continue;
            }
            const AmountReading packCount =
                readAmountText(trimmed(countCell.substr(0, unitAt)), Commas::Grouping);
            std::string_view rest = trimmed(countCell.substr(unitAt + 3));
            if (!rest.empty()) {
                const bool plus = rest.front() == '+' || rest.substr(0, 3) == "＋";
                // Text after the unit without a plus becomes "x", which the count check below then
                // rejects as unreadable.
                rest = plus ? trimmed(rest.substr(rest.front() == '+' ? 1 : 3)) : "x";
                if (rest.empty())
                    rest = "x"; // "1本+" and "1本14" are no counts
            }
            // The cap keeps the multiplication by the pack size small; the total is checked
            // against maxCount later.
            if (packCount.status != AmountReading::Status::Amount || packCount.amount > 999'999) {
                bad(std::string(bundle ? "帯" : "本") + "の数として読めません");
                anyRow = true;
                continue;
            }
            packs = packCount.amount;
            countCell = rest.empty() ? std::string_view("0") : rest;
        }
        const AmountReading count = readAmountText(countCell, Commas::Grouping);
        // A safe may hold more pieces than an amount has yen: plain digits.
        const std::optional<std::int64_t> many =
            stock && count.status == AmountReading::Status::TooLarge
                ? readWholeNumber(countCell, maxCount, true)
                : std::nullopt;

        // Only a line with neither a denomination nor a readable count passes as a header: "金種,枚数"
        // does, while an unknown face with the count 3 is reported.
        if (!slot && !anyRow && !header && !unlimited &&
            count.status == AmountReading::Status::Unreadable) {
            header = ReadProblem{lineNumber, std::string(line), "見出し行として読み飛ばしました"};
            anyRow = true;
            continue;
        }
        anyRow = true;
        if (!slot) {
            bad("金種ではありません (10000 5000 2000 1000 500 100 50 10 5 1)");
            continue;
        }
        ListEntry entry{*slot, count.amount, unlimited};
        if (many) {
            entry.count = *many;
        } else if (!unlimited) {
            // The continue statements go on to the next line of the list; only the break lets the
            // entry through.
            switch (count.status) {
            case AmountReading::Status::Empty:
                bad("枚数がありません");
                continue;
            case AmountReading::Status::TooLarge:
                bad("枚数が大きすぎます (" + KinshuTable::grouped(maxCount) + " 枚まで)");
                continue;
            case AmountReading::Status::Unreadable:
                bad(stock ? "枚数として読めません (数えていない金種は *)" : "枚数として読めません");
                continue;
            case AmountReading::Status::Amount:
                break;
            }
        }
        // The first accepted line stands and the repeat is reported. A line whose count could not
        // be read has not claimed its slot, so a corrected line further down is still taken.
        if (seenOn[*slot] != 0) {
            bad("この金種は " + std::to_string(seenOn[*slot]) + " 行目にもあります");
            continue;
        }
        seenOn[*slot] = lineNumber;
        entry.packs = packs;
        // The loose pieces must be copied before the packs are added: "2帯+35" gives loose 35,
        // packs 2 and count 2 × 100 + 35 = 235.
        entry.loose = entry.count;
        entry.count += packs * piecesPerBundle(*slot);
        if (!unlimited && entry.count > maxCount) {
            bad("枚数が大きすぎます (" + KinshuTable::grouped(maxCount) + " 枚まで)");
            continue;
        }
        put(entry);
    }
}

} // namespace

// Passes stock as false, so "*" is refused as a count.
CountListReading readCountList(std::string_view input)
{
    CountListReading reading;
    readListLines(input, kMaxEntryAmount, false, reading.problems, reading.header,
                  [&](const ListEntry& entry) {
                      reading.pieces[entry.slot] = entry.count;
                      reading.loose[entry.slot] = entry.loose;
                      reading.packs[entry.slot] = entry.packs;
                  });
    return reading;
}

// Starts from an empty stock and sets only the listed slots. The split into packs and loose pieces
// is not kept, just the total.
StockListReading readStockList(std::string_view input)
{
    StockListReading reading;
    reading.stock = CashStock::empty();
    readListLines(input, CashStock::kMaxCount, true, reading.problems, reading.header,
                  [&](const ListEntry& entry) {
                      reading.stock.setCount(entry.slot,
                                             entry.unlimited ? CashStock::kUnlimited : entry.count);
                  });
    return reading;
}

// Writes totals, so the packs are lost on the way: 235 notes entered as "2帯+35" come out as
// "10000,235".
std::string formatCountList(const PieceCounts& pieces)
{
    std::string out;
    for (int slot = 0; slot < kSlotCount; ++slot)
        out += std::to_string(kDenominations[slot].faceValue) + "," + std::to_string(pieces[slot]) +
               "\n";
    return out;
}

} // namespace tallivo::batch
