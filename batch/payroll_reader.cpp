#include "batch/payroll_reader.h"

#include "batch/byte_source.h"
#include "batch/text_encoding.h"
#include "batch/text_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

namespace tallivo::batch {
namespace {

// The preview shows as many of the first records.
constexpr std::size_t kPreviewRecords = 20;

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    // ASCII and ideographic spaces, as amounts are read.
    constexpr std::string_view kIdeographicSpace = "\u3000";
    for (;;) {
        if (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        else if (text.substr(0, 3) == kIdeographicSpace)
            text.remove_prefix(3);
        else
            break;
    }
    for (;;) {
        if (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        else if (text.size() >= 3 && text.substr(text.size() - 3) == kIdeographicSpace)
            text.remove_suffix(3);
        else
            break;
    }
    return text;
}

// A cell as a title is compared: spaces of either width dropped, full-width
// ASCII folded to ASCII, ASCII letters in lower case.
std::string titleKey(std::string_view cell)
{
    std::string key;
    std::size_t i = 0;
    while (i < cell.size()) {
        const DecodedCharacter c = decodeUtf8(cell.substr(i));
        if (c.length == 0) {
            key.push_back(cell[i++]);
            continue;
        }
        std::uint32_t cp = c.codePoint;
        i += c.length;
        if (cp == ' ' || cp == '\t' || cp == 0x3000)
            continue;
        if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        appendUtf8(key, cp);
    }
    return key;
}

template <std::size_t N>
bool isOneOf(std::string_view key, const std::array<std::string_view, N>& words)
{
    return std::find(words.begin(), words.end(), key) != words.end();
}

template <std::size_t N>
bool startsWithOneOf(std::string_view key, const std::array<std::string_view, N>& words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return key.substr(0, word.size()) == word; });
}

// The money that goes into the envelope: a cash column when the export has
// one (beside a transfer), else the net pay, never the gross pay beside it.
constexpr std::array<std::string_view, 2> kCashPrefixes{"現金支給", "現金支払"};
constexpr std::array<std::string_view, 5> kCashTitles{"現金", "現金額", "現金払", "現金払い",
                                                      "cash"};
constexpr std::array<std::string_view, 2> kNetPrefixes{"差引支給", "差引支払"};
constexpr std::array<std::string_view, 12> kNetTitles{
    "差引額",   "差引金額",   "手取額",       "手取り額", "手取り", "手取",
    "手取金額", "手取り金額", "振込前支給額", "netpay",   "net",    "takehome"};
// Titles of an amount that is neither plainly: the only one, or one among others.
constexpr std::array<std::string_view, 20> kAmountTitles{
    "支給額",   "金額",     "支払金額", "支払額", "支給金額",   "給与",       "給料",
    "支給合計", "総支給額", "支給総額", "総支給", "総支給金額", "支給額合計", "amount",
    "pay",      "wage",     "grosspay", "gross",  "支給",       "支払"};

enum class AmountTitle { None, Cash, Net, Other };

AmountTitle amountTitleOf(std::string_view cell)
{
    const std::string key = titleKey(cell);
    if (startsWithOneOf(key, kCashPrefixes) || isOneOf(key, kCashTitles))
        return AmountTitle::Cash;
    if (startsWithOneOf(key, kNetPrefixes) || isOneOf(key, kNetTitles))
        return AmountTitle::Net;
    return isOneOf(key, kAmountTitles) ? AmountTitle::Other : AmountTitle::None;
}

constexpr std::array<std::string_view, 12> kNameTitles{
    "氏名",   "名前", "社員名",   "従業員名", "氏名(漢字)", "氏名（漢字）",
    "お名前", "name", "fullname", "employee", "担当者",     "受取人"};

constexpr std::array<std::string_view, 16> kIdTitles{
    "社員番号", "従業員番号", "社員コード", "従業員コード", "社員no", "社員no.",
    "社員id",   "職員番号",   "個人コード", "個人番号",     "社員cd", "番号",
    "コード",   "employeeid", "empno",      "staffid"};

constexpr std::array<std::string_view, 16> kDepartmentTitles{
    "所属", "部署", "部門",   "所属部署", "所属名",     "部署名", "部門名",   "所属部門",
    "部課", "課",   "事業所", "支店",     "department", "dept",   "division", "所属部課"};

int columnTitled(const std::vector<std::string>& cells, const auto& titles, int skipping)
{
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (int(c) + 1 != skipping && isOneOf(titleKey(cells[c]), titles))
            return int(c) + 1;
    }
    return 0;
}

// Lines that are not people: totals, head counts, dates and titles, as
// payroll packages and spreadsheets write them in any cell.
enum class Label { None, Total, HeadCount, Date, Title };

constexpr std::array<std::string_view, 18> kTotalWords{
    "合計",     "小計",       "総計",     "総合計",   "累計",       "計",
    "中計",     "合計額",     "合計金額", "総合計額", "総額",       "total",
    "subtotal", "grandtotal", "totals",   "sum",      "総合計金額", "全合計"};
constexpr std::array<std::string_view, 5> kTotalEndings{"合計", "小計", "総計", "累計", "中計"};
// "営業部計", "大阪支店計": 計 after a word for a part of the company.
constexpr std::array<std::string_view, 17> kGroupEndings{
    "部計", "課計", "係計", "店計", "所計", "室計", "門計", "属計", "署計",
    "社計", "体計", "場計", "局計", "班計", "組計", "月計", "日計"};
constexpr std::array<std::string_view, 14> kHeadCountWords{
    "人数", "合計人数", "総人数",   "支給人数", "対象人数", "従業員数",  "社員数",
    "人員", "件数",     "支給件数", "合計件数", "人数計",   "headcount", "count"};
constexpr std::array<std::string_view, 18> kDateWords{
    "支給日",   "支払日", "日付",   "年月日", "作成日",     "出力日",
    "発行日",   "振込日", "処理日", "計算日", "支給年月日", "支給年月",
    "対象年月", "対象月", "支給月", "年月",   "date",       "paydate"};
constexpr std::array<std::string_view, 6> kDateEndings{"支給日", "支払日", "作成日",
                                                       "出力日", "日付",   "振込日"};
constexpr std::array<std::string_view, 9> kTitleEndings{
    "一覧", "一覧表", "明細", "明細書", "台帳", "集計表", "支給表", "金種表", "控"};
constexpr std::array<std::string_view, 5> kTitleParts{"株式会社", "有限会社", "合同会社", "月分",
                                                      "年度"};
constexpr std::array<std::string_view, 3> kTitleWords{"会社名", "事業所名", "社名"};

// A character of three bytes in UTF-8, as one number.
constexpr std::uint32_t packed(std::string_view c)
{
    return std::uint32_t(static_cast<unsigned char>(c[0])) << 16 |
           std::uint32_t(static_cast<unsigned char>(c[1])) << 8 |
           std::uint32_t(static_cast<unsigned char>(c[2]));
}

// What may stand after the word of a label: spaces, brackets, a colon and
// digits, of either width, and the unit of a count ("合計（12名）").
constexpr bool isLabelTrailer(std::uint32_t c)
{
    switch (c) {
    case packed("\u3000"):
    case packed("【"):
    case packed("】"):
    case packed("「"):
    case packed("」"):
    case packed("『"):
    case packed("』"):
    case packed("〈"):
    case packed("〉"):
    case packed("《"):
    case packed("》"):
    case packed("〔"):
    case packed("〕"):
    case packed("（"):
    case packed("）"):
    case packed("＜"):
    case packed("＞"):
    case packed("［"):
    case packed("］"):
    case packed("："):
    case packed("名"):
    case packed("人"):
    case packed("件"):
        return true;
    default:
        return c >= packed("０") && c <= packed("９");
    }
}

// The characters the words of labels end in.
constexpr bool endsALabel(std::uint32_t c)
{
    switch (c) {
    case packed("計"):
    case packed("額"):
    case packed("数"):
    case packed("員"):
    case packed("日"):
    case packed("付"):
    case packed("月"):
    case packed("覧"):
    case packed("表"):
    case packed("細"):
    case packed("書"):
    case packed("帳"):
    case packed("控"):
    case packed("名"):
    case packed("度"):
    case packed("分"):
        return true;
    default: // full-width letters (ＴＯＴＡＬ)
        return (c >= packed("Ａ") && c <= packed("Ｚ")) || (c >= packed("ａ") && c <= packed("ｚ"));
    }
}

// The ASCII a label's word may be followed by: spaces, brackets, a colon and
// digits. A table rather than a search: every name is looked at this way.
constexpr auto kLabelTrimmed = [] {
    std::array<bool, 256> table{};
    for (const char c : std::string_view(" \t()[]<>:0123456789"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// The characters a label's word may end in or be followed by, as a set of
// bits by a hash of the character: a name's last character is looked up
// here before the two lists are gone through, and is seldom in it.
constexpr std::uint32_t labelCharacterHash(std::uint32_t packed)
{
    return (packed * 0x9E3779B1u) >> 20; // 4096 buckets
}

bool mayEndALabel(std::uint32_t packed)
{
    // Made when first asked (by the first name read), not with the program.
    static const auto characters = [] {
        std::array<std::uint64_t, 4096 / 64> bits{};
        for (std::uint32_t c = 0x800; c < 0x10000; ++c) {
            const std::uint32_t p =
                (0xE0 | (c >> 12)) << 16 | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F));
            if (endsALabel(p) || isLabelTrailer(p)) {
                const std::uint32_t h = labelCharacterHash(p);
                bits[h / 64] |= std::uint64_t(1) << (h % 64);
            }
        }
        return bits;
    }();
    const std::uint32_t h = labelCharacterHash(packed);
    return (characters[h / 64] >> (h % 64)) & 1;
}

// Whether a cell might be a label at all, by a look at its end: the last
// character past any trailer is a letter or one a label's word ends in, or
// nothing is left (only a count), or it starts as a company's name does.
// Most names are passed at this look.
bool mayBeLabel(std::string_view cell)
{
    if (cell.empty() || cell.size() > 60)
        return false;
    if (cell.size() >= 12 && static_cast<unsigned char>(cell[0]) >= 0xE0) {
        const std::uint32_t first = packed(cell);
        if ((first == packed("株") || first == packed("有") || first == packed("合")) &&
            (cell.starts_with("株式会社") || cell.starts_with("有限会社") ||
             cell.starts_with("合同会社")))
            return true;
    }
    std::string_view rest = cell;
    bool trimmed = false;
    for (;;) {
        if (rest.empty())
            return trimmed; // only a count, or only brackets
        const char last = rest.back();
        if (kLabelTrimmed[static_cast<unsigned char>(last)]) {
            rest.remove_suffix(1);
            trimmed = true;
            continue;
        }
        if ((last | 0x20) >= 'a' && (last | 0x20) <= 'z')
            return true;
        if (rest.size() < 3 || static_cast<unsigned char>(rest[rest.size() - 3]) < 0xE0)
            return false;
        const std::uint32_t c = packed(rest.substr(rest.size() - 3));
        if (!mayEndALabel(c))
            return false;
        if (endsALabel(c))
            return true;
        if (!isLabelTrailer(c))
            return false;
        rest.remove_suffix(3);
        trimmed = true;
    }
}

bool isBracket(std::uint32_t cp)
{
    switch (cp) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '<':
    case '>':
    case ':':
    case 0x3008: // 〈 〉 《 》 「 」 『 』 【 】
    case 0x3009:
    case 0x300A:
    case 0x300B:
    case 0x300C:
    case 0x300D:
    case 0x300E:
    case 0x300F:
    case 0x3010:
    case 0x3011:
    case 0x3014: // 〔 〕
    case 0x3015:
        return true;
    default:
        return false;
    }
}

struct LabelKey {
    std::string key;
    bool count = false; // a head count ("12名") was cut off its end
};

// A cell as a label is compared: as a title, without brackets, and with a
// head count at its end cut off ("合計（12名）" is 合計, "12名" is a count).
LabelKey labelKeyOf(std::string_view cell)
{
    const std::string title = titleKey(cell);
    LabelKey out;
    for (std::size_t i = 0; i < title.size();) {
        const DecodedCharacter c = decodeUtf8(std::string_view(title).substr(i));
        const std::size_t length = c.length == 0 ? 1 : c.length;
        if (c.length == 0 || !isBracket(c.codePoint))
            out.key.append(title, i, length);
        i += length;
    }
    for (std::string_view unit : {"名", "人", "件"}) {
        const std::string_view key = out.key;
        if (key.size() <= unit.size() || key.substr(key.size() - unit.size()) != unit)
            continue;
        std::size_t digits = key.size() - unit.size();
        while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9')
            --digits;
        if (digits < key.size() - unit.size()) {
            out.key.resize(digits);
            out.count = true;
        }
        break;
    }
    return out;
}

// The words of the labels by their last byte: a key is compared only with
// the words it could be or end in, a few at most (a name is compared with
// the dozens of words of every list otherwise).
struct LabelWord {
    std::string_view text;
    Label label = Label::None;
    bool ending = false; // the key may end in it; else it must be it
};

class LabelWords {
public:
    LabelWords()
    {
        add(kTotalWords, Label::Total, false);
        add(kTotalEndings, Label::Total, true);
        add(kGroupEndings, Label::Total, true);
        add(kHeadCountWords, Label::HeadCount, false);
        add(kDateWords, Label::Date, false);
        add(kDateEndings, Label::Date, true);
        add(kTitleWords, Label::Title, false);
        add(kTitleEndings, Label::Title, true);
    }

    const std::vector<LabelWord>& endingIn(char last) const
    {
        return m_byLast[static_cast<unsigned char>(last)];
    }

private:
    template <std::size_t N>
    void add(const std::array<std::string_view, N>& words, Label label, bool ending)
    {
        for (std::string_view word : words)
            m_byLast[static_cast<unsigned char>(word.back())].push_back({word, label, ending});
    }

    std::array<std::vector<LabelWord>, 256> m_byLast;
};

// The first of the labels (Total, HeadCount, Date, Title) the key is.
Label labelOf(const LabelKey& label)
{
    static const LabelWords words;
    const std::string_view key = label.key;
    if (key.empty())
        return label.count ? Label::HeadCount : Label::None;
    // "Total 12" as well as "Total".
    std::string_view word = key;
    while (!word.empty() && word.back() >= '0' && word.back() <= '9')
        word.remove_suffix(1);
    std::array<bool, 5> is{}; // by Label
    for (const LabelWord& candidate : words.endingIn(key.back())) {
        if (candidate.ending ? key.ends_with(candidate.text) : key == candidate.text)
            is[std::size_t(candidate.label)] = true;
    }
    if (!word.empty() && word.size() != key.size()) {
        for (const LabelWord& candidate : words.endingIn(word.back()))
            is[std::size_t(Label::Total)] |=
                !candidate.ending && candidate.label == Label::Total && word == candidate.text;
    }
    if (is[std::size_t(Label::Total)])
        return Label::Total;
    if (is[std::size_t(Label::HeadCount)])
        return Label::HeadCount;
    if (is[std::size_t(Label::Date)])
        return Label::Date;
    if (is[std::size_t(Label::Title)] ||
        std::any_of(kTitleParts.begin(), kTitleParts.end(), [&](std::string_view part) {
            return key.find(part) != std::string_view::npos;
        }))
        return Label::Title;
    return Label::None;
}

Label labelOfCell(std::string_view cell)
{
    return mayBeLabel(cell) ? labelOf(labelKeyOf(cell)) : Label::None;
}

// Only a head count: what a total line has where a name would be.
bool isOnlyACount(std::string_view cell)
{
    if (!mayBeLabel(cell))
        return false;
    const LabelKey label = labelKeyOf(cell);
    return label.count && label.key.empty();
}

struct LabelCell {
    Label label = Label::None;
    int column = 0;
};

// The first label among the cells, the amount's left out.
LabelCell labelAmong(std::span<const std::string_view> cells, int amountColumn)
{
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (int(c) + 1 == amountColumn)
            continue;
        if (const Label label = labelOfCell(cells[c]); label != Label::None)
            return {label, int(c) + 1};
    }
    return {};
}

bool isDigits(std::string_view text, std::size_t min, std::size_t max)
{
    return text.size() >= min && text.size() <= max &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One to eight ASCII digits and nothing else, as readPlainAmount reads them,
// in one word: a loop over the digits mispredicts on every row whose amount
// is of another length than the row before's. The word is loaded to end at
// the cell's end, so it needs eight bytes of `text` (the record the cell is
// in) up to there; the bytes before the cell count as leading zeros. -1 for
// any other text (not an optional: its flag, stored apart from the amount
// and read back with it, stalls the processor on every row).
Amount readDigitsAtOnce(std::string_view cell, std::string_view text)
{
    static_assert(kMaxEntryDigits == 8, "eight digits make one word");
    const std::size_t n = cell.size();
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const auto end = reinterpret_cast<std::uintptr_t>(cell.data()) + n;
    if constexpr (std::endian::native == std::endian::little) {
        if (n >= 1 && n <= 8 && reinterpret_cast<std::uintptr_t>(cell.data()) >= begin &&
            end <= begin + text.size() && end - begin >= 8) {
            std::uint64_t word;
            std::memcpy(&word, cell.data() + n - 8, sizeof word);
            constexpr std::uint64_t kZeros = 0x3030303030303030u;
            constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
            if (n < 8) {
                const std::uint64_t cellBytes = ~std::uint64_t(0) << (8 * (8 - n));
                word = (word & cellBytes) | (kZeros & ~cellBytes);
            }
            // Every byte 0x30-0x3F, and none past 0x39.
            if ((word & kHigh) != kZeros || ((word + 0x0606060606060606u) & kHigh) != kZeros)
                return -1;
            // The first byte is the first digit: pairs, then fours, then all eight.
            word -= kZeros;
            word = word * 10 + (word >> 8);
            word = ((word & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
                    ((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
                   32;
            return Amount(std::uint32_t(word));
        }
    }
    return readPlainAmount(cell).value_or(-1);
}

// An amount that reads as a date: 20270125.
bool looksLikeADate(Amount amount)
{
    const int year = int(amount / 10000);
    const int month = int(amount / 100 % 100);
    const int day = int(amount % 100);
    return year >= 1990 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

} // namespace

std::string columnName(int column, const InputShape& shape)
{
    std::string name = std::to_string(column) + " 列目";
    if (column >= 1 && std::size_t(column) <= shape.headerCells.size()) {
        const std::string_view title = trimmed(shape.headerCells[std::size_t(column - 1)]);
        if (!title.empty())
            name += "「" + std::string(title) + "」";
    }
    return name;
}

namespace {

// How the cells of a column read in the first records of a table without a
// header.
struct ColumnLook {
    bool amounts = true;     // every cell that is not empty reads as an amount
    bool anyAmount = false;  // and one does
    bool text = false;       // a cell is neither empty nor an amount
    bool digitsOnly = true;  // every cell that is not empty is plain digits
    bool zeroPadded = false; // "0101"
    bool countsUp = true;    // each one more than the one above
    int values = 0;
    Amount last = 0;

    void see(std::string_view cell)
    {
        cell = trimmed(cell);
        if (cell.empty())
            return;
        const AmountReading reading = readAmountText(cell, Commas::Grouping);
        const bool amount = reading.status == AmountReading::Status::Amount;
        amounts &= amount;
        anyAmount |= amount;
        text |= !amount;
        const bool digits = isDigits(cell, 1, 18);
        digitsOnly &= digits;
        zeroPadded |= digits && cell.size() > 1 && cell.front() == '0';
        if (amount) {
            countsUp &= values == 0 || reading.amount == last + 1;
            last = reading.amount;
        }
        ++values;
    }
};

// The records before the table (titles, the header) and the columns.
struct Layout {
    InputShape shape;
    bool cellsMaySplitAmounts = false;
    long firstDataLine = 1;           // records starting before it are not rows
    std::map<long, SkipReason> skips; // title and header records by their line
    long lastSkip = 0;                // no skip is past this line
    std::string refusal;
    // The columns handed out with each row: otherColumns, then those of
    // otherTitles (0: not in the file).
    std::vector<int> otherColumns;
    // Nothing of it depends on how many fields most records have, or how
    // many records there are: the header, the first record of the table,
    // says how wide the table is and which column is the amount.
    bool fromFirstRecords = false;
};

bool inList(const std::vector<int>& columns, int column)
{
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

std::string columnList(const std::vector<int>& columns, const InputShape& shape)
{
    std::string list;
    for (int column : columns)
        list += (list.empty() ? "" : "、") + columnName(column, shape);
    return list;
}

// The table, from the first records and the options.
Layout layOut(const SourceSurvey& survey, const ReadOptions& options)
{
    Layout layout;
    InputShape& shape = layout.shape;
    layout.cellsMaySplitAmounts = survey.cellsMaySplitAmounts;
    shape.recordCount = survey.fromHead ? 0 : survey.records;
    shape.fieldCount = survey.fieldCount;
    shape.oneAmountPerLine = shape.fieldCount == 1;
    const std::vector<KeptRecord>& leading = survey.leading;
    for (std::size_t i = 0; i < leading.size() && i < kPreviewRecords; ++i)
        shape.preview.push_back(leading[i].cells);

    std::size_t first = 0; // the first leading record past the lines skipped on request
    while (first < leading.size() && leading[first].line <= options.skipLines)
        ++first;
    layout.firstDataLine = std::max<long>(1, options.skipLines + 1);

    auto titled = [](const std::vector<std::string>& cells) {
        return std::any_of(cells.begin(), cells.end(), [](const std::string& cell) {
            return amountTitleOf(cell) != AmountTitle::None;
        });
    };

    // The header: the first record (Yes), or the first with an amount's title
    // (Auto): in the asked column, or elsewhere when the asked column holds no
    // amount. The records above it are titles. The search ends at the first
    // record that reads as a row.
    const int defaultAmountColumn = options.amountColumn > 0 ? options.amountColumn
                                    : shape.fieldCount >= 2  ? 2
                                                             : 1;
    auto readsAsRow = [&](const KeptRecord& record) {
        if (shape.oneAmountPerLine &&
            (survey.cellsMaySplitAmounts
                 ? readsAsWholeAmount(record.text)
                 : record.cells.size() == 1 && readsAsWholeAmount(record.cells[0])))
            return true;
        return defaultAmountColumn <= int(record.cells.size()) &&
               readAmountText(record.cells[std::size_t(defaultAmountColumn - 1)], Commas::Grouping)
                       .status == AmountReading::Status::Amount;
    };
    std::optional<std::size_t> header;
    for (std::size_t i = first; options.header != Header::No && i < leading.size(); ++i) {
        const std::vector<std::string>& cells = leading[i].cells;
        bool title = titled(cells);
        if (options.amountColumn > 0 && title) {
            const std::string_view asked =
                options.amountColumn <= int(cells.size())
                    ? std::string_view(cells[std::size_t(options.amountColumn - 1)])
                    : std::string_view();
            title = isAmountTitle(asked) || !readsAsWholeAmount(asked);
        }
        if (options.header == Header::Yes || title) {
            header = i;
            break;
        }
        if (readsAsRow(leading[i]))
            break;
    }

    if (header) {
        const KeptRecord& record = leading[*header];
        // The header says how wide the table is (and, with nothing above it
        // to judge by the table's width, all of the layout but the amount
        // column, see below).
        layout.fromFirstRecords = *header == first;
        shape.fieldCount = int(record.cells.size());
        shape.oneAmountPerLine = shape.fieldCount == 1;
        shape.headerLine = record.line;
        shape.headerCells = record.cells;
        layout.skips[record.line] = SkipReason::Header;
        for (std::size_t i = first; i < *header; ++i)
            layout.skips[leading[i].line] = SkipReason::Title;
        layout.firstDataLine = record.line + 1;
    } else if (options.header == Header::Auto) {
        // No header: records above the first one of the table's shape, with
        // fewer fields than it (a title, a date), are titles. A record with
        // more fields is a row gone wrong, never a title.
        for (std::size_t i = first; i < leading.size(); ++i) {
            const int fields = int(leading[i].cells.size());
            if (fields >= shape.fieldCount || readsAsRow(leading[i]))
                break;
            layout.skips[leading[i].line] = SkipReason::Title;
            layout.firstDataLine = leading[i].line + 1;
        }
    }
    if (!layout.skips.empty())
        layout.lastSkip = layout.skips.rbegin()->first;

    // Without a header, how each column's cells read in the first rows (the
    // lines that are labels, a 支給日 or a 合計, left out).
    std::vector<ColumnLook> looks;
    int firstText = 0;
    if (!header && !shape.oneAmountPerLine) {
        looks.resize(std::size_t(shape.fieldCount));
        for (const KeptRecord& record : leading) {
            if (record.line < layout.firstDataLine || int(record.cells.size()) != shape.fieldCount)
                continue;
            const bool label =
                std::any_of(record.cells.begin(), record.cells.end(), [](const std::string& cell) {
                    return labelOfCell(cell) != Label::None;
                });
            if (label)
                continue;
            for (std::size_t c = 0; c < record.cells.size(); ++c)
                looks[c].see(record.cells[c]);
        }
        for (std::size_t c = 0; c < looks.size() && firstText == 0; ++c) {
            if (looks[c].text)
                firstText = int(c) + 1;
        }
    }
    // A 社員番号 without a title: plain digits, zero-padded or counting up, or
    // standing before the names.
    auto idLike = [&](int column) {
        const ColumnLook& look = looks[std::size_t(column - 1)];
        return look.digitsOnly && look.values > 0 &&
               (look.zeroPadded || (look.values >= 2 && look.countsUp) ||
                (firstText > 0 && column < firstText));
    };

    // The amount: as asked; else the header's cash column, or its net pay, or
    // its only amount; else without a header the only column of amounts.
    const auto settle = [&](AmountBasis basis, int column) {
        shape.amountBasis = basis;
        shape.amountColumn = column;
    };
    if (options.amountColumn > 0) {
        settle(AmountBasis::Asked, options.amountColumn);
        shape.amountCandidates = {options.amountColumn};
    } else if (header) {
        std::array<std::vector<int>, 4> byKind; // by AmountTitle
        for (std::size_t c = 0; c < shape.headerCells.size(); ++c)
            byKind[std::size_t(amountTitleOf(shape.headerCells[c]))].push_back(int(c) + 1);
        const std::vector<int>& cash = byKind[std::size_t(AmountTitle::Cash)];
        const std::vector<int>& net = byKind[std::size_t(AmountTitle::Net)];
        std::vector<int> all;
        for (std::size_t c = 0; c < shape.headerCells.size(); ++c) {
            if (amountTitleOf(shape.headerCells[c]) != AmountTitle::None)
                all.push_back(int(c) + 1);
        }
        shape.amountCandidates = !cash.empty() ? cash : !net.empty() ? net : all;
        const AmountBasis basis = !cash.empty()  ? AmountBasis::Cash
                                  : !net.empty() ? AmountBasis::NetPay
                                  : !all.empty() ? AmountBasis::OnlyTitle
                                                 : AmountBasis::Usual;
        if (shape.amountCandidates.size() > 1)
            settle(AmountBasis::Unclear, shape.amountCandidates.back());
        else if (!shape.amountCandidates.empty())
            settle(basis, shape.amountCandidates.front());
        else
            settle(AmountBasis::Usual, defaultAmountColumn);
        // (The usual column is 1 or 2 by the width most records have.)
        layout.fromFirstRecords &= !shape.amountCandidates.empty();
    } else if (!shape.oneAmountPerLine) {
        for (int column = 1; column <= shape.fieldCount; ++column) {
            const ColumnLook& look = looks[std::size_t(column - 1)];
            if (look.amounts && look.anyAmount && !idLike(column))
                shape.amountCandidates.push_back(column);
        }
        const std::vector<int>& candidates = shape.amountCandidates;
        // Two columns are a name and an amount, in that order when both read
        // as amounts (a 社員番号 of any form and the pay).
        if (shape.fieldCount == 2 && inList(candidates, 2))
            settle(candidates.size() == 1 ? AmountBasis::OnlyAmounts : AmountBasis::Usual, 2);
        else if (candidates.size() == 1)
            settle(AmountBasis::OnlyAmounts, candidates.front());
        else if (candidates.empty())
            settle(AmountBasis::Usual, defaultAmountColumn);
        else
            settle(AmountBasis::Unclear, candidates.back());
    } else {
        settle(AmountBasis::Usual, 1);
    }
    shape.columnsFromHeader = options.amountColumn > 0 || shape.amountBasis == AmountBasis::Cash ||
                              shape.amountBasis == AmountBasis::NetPay ||
                              shape.amountBasis == AmountBasis::OnlyTitle;
    if (shape.amountBasis == AmountBasis::Unclear) {
        layout.refusal =
            std::string(header ? "支給額の列を一つに決められません (どれも現金支給額や差引支給額"
                                 "ではありません: "
                               : "見出しがなく、金額と読める列がいくつもあるので支給額の列を"
                                 "決められません (") +
            columnList(shape.amountCandidates, shape) + ")";
    }

    if (!options.nameColumns.empty()) {
        shape.nameColumns = options.nameColumns;
    } else if (!shape.oneAmountPerLine) {
        int named = header ? columnTitled(shape.headerCells, kNameTitles, shape.amountColumn) : 0;
        for (int column = 1;
             !header && named == 0 && shape.fieldCount > 2 && column <= shape.fieldCount;
             ++column) {
            if (column != shape.amountColumn && looks[std::size_t(column - 1)].text &&
                !idLike(column))
                named = column;
        }
        if (named == 0)
            named = shape.amountColumn != 1 ? 1 : 2;
        if (named <= shape.fieldCount)
            shape.nameColumns = {named};
    }
    if (header) {
        shape.idColumn = columnTitled(shape.headerCells, kIdTitles, 0);
        shape.departmentColumn = columnTitled(shape.headerCells, kDepartmentTitles, 0);
    } else {
        for (int column = 1; column <= int(looks.size()) && shape.idColumn == 0; ++column) {
            if (column != shape.amountColumn && !inList(shape.nameColumns, column) &&
                idLike(column))
                shape.idColumn = column;
        }
    }

    if (inList(shape.nameColumns, shape.amountColumn))
        layout.refusal = "the amount column " + std::to_string(shape.amountColumn) +
                         " cannot also be a name column";
    for (int column : options.otherColumns) {
        if (column == shape.amountColumn || inList(shape.nameColumns, column))
            layout.refusal = "column " + std::to_string(column) +
                             " cannot be both the names' or the amount's and another";
    }
    layout.otherColumns = options.otherColumns;
    for (const std::string& title : options.otherTitles) {
        int found = 0;
        for (std::size_t c = 0; header && found == 0 && c < shape.headerCells.size(); ++c) {
            const int column = int(c) + 1;
            const bool taken = column == shape.amountColumn || inList(shape.nameColumns, column);
            if (!taken && trimmed(shape.headerCells[c]) == title)
                found = column;
        }
        layout.otherColumns.push_back(found);
    }
    return layout;
}

// Judges one record of the table; a row, a skip or a bad line.
class RowRules final : public RecordSink {
public:
    RowRules(const Layout& layout, const ReadOptions& options, const ReadEvents& events,
             const RecordSource& source)
        : m_layout(layout), m_options(options), m_events(events), m_source(source)
    {
    }

    // The records taken so far.
    long records() const { return m_records; }

    void take(const Record& record) override
    {
        ++m_records;
        const long line = record.line;
        if (line <= m_layout.lastSkip) {
            if (const auto skip = m_layout.skips.find(line); skip != m_layout.skips.end()) {
                skipped(skip->second, record, 0);
                return;
            }
        }
        if (line <= m_options.skipLines)
            return; // passed over on request
        if (line < m_layout.firstDataLine) {
            skipped(SkipReason::Title, record, 0);
            return;
        }
        if (!record.problem.empty()) {
            bad(record, std::string(record.problem), 0);
            return;
        }
        const InputShape& shape = m_layout.shape;
        PayrollRow& row = m_row;
        row.line = line;
        row.bytes = record.bytes;
        row.record = record.text;
        row.cells = record.cells;
        const std::span<const std::string_view> fields = record.cells;
        // (A table of one amount per line has no names and no other cells.)
        if (shape.oneAmountPerLine) {
            if (const Amount amount = readDigitsAtOnce(record.text, record.text); amount >= 0) {
                // Nothing to trim: the common line of a long list.
                row.amountText = record.text;
                emit(row, amount);
                return;
            }
            // One amount per line: a single field, or the whole line when its
            // commas group thousands ("12,345" left unquoted).
            row.amountText = fields.size() == 1 ? fields[0] : record.text;
            if (fields.size() != 1 &&
                !(m_layout.cellsMaySplitAmounts && readsAsWholeAmount(record.text))) {
                bad(record, "金額として読めない行", 1);
                return;
            }
            Amount amount = 0;
            if (readAmount(row, record, amount))
                emit(row, amount);
            return;
        }

        const LabelCell label =
            m_options.ownList ? LabelCell{} : labelAmong(fields, shape.amountColumn);
        // A name that is only a head count ("12名") may be a total's: the sum
        // above says which.
        const bool countAsName =
            label.label == Label::HeadCount && inList(shape.nameColumns, label.column) &&
            isOnlyACount(fields[std::size_t(label.column - 1)]) &&
            labelAmong(fields.subspan(std::size_t(label.column)), 0).label == Label::None;
        if (label.label != Label::None && !countAsName) {
            refuseLabel(record, label);
            return;
        }
        if (int(fields.size()) > shape.fieldCount) {
            const bool extraBlank =
                std::all_of(fields.begin() + shape.fieldCount, fields.end(),
                            [](std::string_view f) { return trimmed(f).empty(); });
            if (!extraBlank) {
                bad(record,
                    "ほかの行より列が多い行 (" + std::to_string(fields.size()) +
                        " 列、ほかの行は " + std::to_string(shape.fieldCount) +
                        " 列)。桁区切りのある金額は \"1,000\" のように引用符で囲みます",
                    0);
                return;
            }
        }
        if (shape.amountColumn > int(fields.size())) {
            bad(record, "金額の列がない行", shape.amountColumn);
            return;
        }
        const std::string_view amountCell = fields[std::size_t(shape.amountColumn - 1)];
        if (shape.headerLine == 0 && m_layout.cellsMaySplitAmounts) {
            // Without a header to say what the columns are, "1,000" left
            // unquoted could be a name of 1 and 000 yen, or 1 and a column of
            // 000, or one amount: none of them is taken.
            if (readsAsWholeAmount(record.text)) {
                bad(record,
                    "一つの金額とも名前と金額とも読める行。金額は \"1,000\" "
                    "のように引用符で囲むか、"
                    "見出し行 (氏名,支給額) を付けてください",
                    0);
                return;
            }
            if (shape.amountColumn < int(fields.size()) && isDigits(trimmed(amountCell), 1, 3) &&
                isDigits(trimmed(fields[std::size_t(shape.amountColumn)]), 3, 3)) {
                bad(record,
                    "桁区切りのカンマで金額が列に分かれて見える行。\"1,000\" "
                    "のように引用符で囲むか、"
                    "列の番号を確かめてください",
                    shape.amountColumn);
                return;
            }
        }
        // The strings of the row before are reused: no allocation per row.
        bool nameless = true;
        if (row.names.size() != shape.nameColumns.size())
            row.names.resize(shape.nameColumns.size());
        for (std::size_t i = 0; i < shape.nameColumns.size(); ++i) {
            const int column = shape.nameColumns[i];
            const std::string_view name = row.cell(column);
            if (m_options.rowNames)
                row.names[i].assign(name);
            // A name that starts with no space of either width is not empty.
            const bool spaced = name.empty() || isSpace(name.front()) ||
                                static_cast<unsigned char>(name.front()) == 0xE3;
            nameless &=
                (spaced && trimmed(name).empty()) || (countAsName && column == label.column);
        }
        if (row.others.size() != m_layout.otherColumns.size())
            row.others.resize(m_layout.otherColumns.size());
        for (std::size_t i = 0; i < m_layout.otherColumns.size(); ++i) {
            const int column = m_layout.otherColumns[i];
            row.others[i].assign(column > 0 ? row.cell(column) : std::string_view());
        }
        row.amountText = amountCell;
        Amount amount = 0;
        if (!readAmount(row, record, amount))
            return;
        if (m_options.ownList) {
            emit(row, amount);
            return;
        }
        if (nameless && isSumAbove(amount)) {
            refuseTotal(record,
                        "合計の行に見えます (氏名がなく、金額が上の " +
                            std::to_string(amount == m_groupSum ? m_groupRows : m_allRows) +
                            " 行の合計と同じ)",
                        shape.nameColumns.empty() ? 0 : shape.nameColumns.front());
            return;
        }
        if (countAsName) {
            refuseLabel(record, label);
            return;
        }
        if (nameless && looksLikeADate(amount)) {
            bad(record, "日付に見える金額の行 (氏名がありません)", shape.amountColumn);
            return;
        }
        emit(row, amount);
        m_named |= !nameless;
        m_groupNamed |= !nameless;
        m_allSum += amount;
        m_groupSum += amount;
        ++m_allRows;
        ++m_groupRows;
    }

private:
    // Whether an amount is the sum of the rows above, since the last total or
    // since the first row, with a name among them. A row without a name whose
    // amount is the one above it is a department's total of one as likely as
    // a person: refused, it is seen; taken, it would be paid twice.
    bool isSumAbove(Amount amount) const
    {
        return amount > 0 && ((m_groupRows >= 1 && m_groupNamed && amount == m_groupSum) ||
                              (m_allRows >= 1 && m_named && amount == m_allSum));
    }

    void refuseTotal(const Record& record, std::string reason, int column)
    {
        m_groupSum = 0;
        m_groupRows = 0;
        m_groupNamed = false;
        if (m_options.skipTotalRows) {
            skipped(SkipReason::TotalRow, record, column);
        } else if (m_events.badLine) {
            ReadProblem line = problem(record, std::move(reason), column);
            line.totalLine = true;
            m_events.badLine(line);
        }
    }

    void refuseLabel(const Record& record, const LabelCell& label)
    {
        const std::string word =
            "「" + std::string(trimmed(record.cells[std::size_t(label.column - 1)])) + "」";
        switch (label.label) {
        case Label::Total:
            refuseTotal(record, "合計の行 (" + word + ")", label.column);
            return;
        case Label::HeadCount:
            bad(record, "人数の行で、支給額の行ではありません (" + word + ")", label.column);
            return;
        case Label::Date:
            bad(record, "日付の行で、支給額の行ではありません (" + word + ")", label.column);
            return;
        case Label::Title:
            bad(record, "表題の行で、支給額の行ではありません (" + word + ")", label.column);
            return;
        case Label::None:
            return;
        }
    }

    void emit(PayrollRow& row, Amount amount)
    {
        row.amount = amount;
        if (m_events.row)
            m_events.row(row);
    }

    // The row's amount into `amount`; false when it is a bad line (told).
    bool readAmount(PayrollRow& row, const Record& record, Amount& amount)
    {
        const int column = m_layout.shape.amountColumn;
        if (column >= 1 && std::size_t(column) <= record.cellProblems.size() &&
            !record.cellProblems[std::size_t(column - 1)].empty()) {
            bad(record, std::string(record.cellProblems[std::size_t(column - 1)]), column);
            return false;
        }
        amount = readDigitsAtOnce(row.amountText, record.text);
        if (amount >= 0)
            return true;
        const AmountReading reading = readAmountText(row.amountText, Commas::Grouping);
        switch (reading.status) {
        case AmountReading::Status::Amount:
            amount = reading.amount;
            return true;
        case AmountReading::Status::TooLarge:
            bad(record, "99,999,999 円を超える金額", column);
            return false;
        case AmountReading::Status::Empty:
            bad(record, "金額が空の行", column);
            return false;
        case AmountReading::Status::Unreadable:
            bad(record, "金額として読めない行", column);
            return false;
        }
        return false;
    }

    ReadProblem problem(const Record& record, std::string reason, int column) const
    {
        return ReadProblem{record.line, std::string(record.text), std::move(reason),
                           m_source.placeOf(record.line, column), record.bytes};
    }

    void bad(const Record& record, std::string reason, int column)
    {
        if (m_events.badLine)
            m_events.badLine(problem(record, std::move(reason), column));
    }

    void skipped(SkipReason why, const Record& record, int column)
    {
        if (m_events.skipped)
            m_events.skipped(why, problem(record, {}, column));
    }

    const Layout& m_layout;
    const ReadOptions& m_options;
    const ReadEvents& m_events;
    const RecordSource& m_source;
    PayrollRow m_row; // reused from row to row
    long m_records = 0;
    // The rows so far, for a total line without a word: all of them, and
    // those since the last total.
    std::int64_t m_allSum = 0;
    long m_allRows = 0;
    bool m_named = false;
    std::int64_t m_groupSum = 0;
    long m_groupRows = 0;
    bool m_groupNamed = false;
};

ReadResult read(RecordSource& source, const ReadOptions& options, const ReadEvents& events,
                bool rows)
{
    ReadResult result;
    const std::uint64_t size = source.passSize();
    const std::uint64_t surveyed = source.surveySize();
    const std::uint64_t total = surveyed + (rows ? size : 0);
    auto passProgress = [&](std::uint64_t before) -> PassProgress {
        if (!events.progress)
            return {};
        return [&events, before, total](std::uint64_t done) {
            return events.progress(before + done, total);
        };
    };
    SourceSurvey survey;
    result.status = options.surveyFirst ? source.survey(survey, passProgress(0), result.error)
                                        : source.surveyHead(survey, passProgress(0), result.error);
    Layout layout;
    if (result.status == ReadStatus::Done) {
        layout = layOut(survey, options);
        if (survey.fromHead && !layout.fromFirstRecords) {
            // The table's width is the most records', which only all of them tell.
            survey = {};
            result.status = source.survey(survey, passProgress(0), result.error);
            if (result.status == ReadStatus::Done)
                layout = layOut(survey, options);
        }
    }
    source.describe(result.shape);
    if (result.status != ReadStatus::Done)
        return result;
    const InputShape described = result.shape;
    result.shape = layout.shape;
    result.shape.encoding = described.encoding;
    result.shape.byteOrderMark = described.byteOrderMark;
    result.shape.tabSeparated = described.tabSeparated;
    result.shape.byteCount = described.byteCount;
    if (!layout.refusal.empty()) {
        result.status = ReadStatus::Refused;
        result.error = layout.refusal;
        return result;
    }
    if (events.shaped)
        events.shaped(result.shape);
    if (!rows)
        return result;
    RowRules rules(layout, options, events, source);
    result.status = source.records(rules, passProgress(surveyed), result.error);
    if (survey.fromHead)
        result.shape.recordCount = rules.records();
    return result;
}

} // namespace

const char* encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Cp932:
        return "CP932";
    case Encoding::Utf16Le:
        return "UTF-16LE";
    case Encoding::Utf16Be:
        return "UTF-16BE";
    case Encoding::Auto:
        break;
    }
    return "auto";
}

std::string describeAmountColumn(const InputShape& shape)
{
    const std::string column = columnName(shape.amountColumn, shape);
    const char* why = "";
    switch (shape.amountBasis) {
    case AmountBasis::Asked:
        why = "指定の列";
        break;
    case AmountBasis::Cash:
        why = "現金支給の列";
        break;
    case AmountBasis::NetPay:
        why = "差引支給額の列。現金支給の列はありません";
        break;
    case AmountBasis::OnlyTitle:
        why = "見出しが金額の列";
        break;
    case AmountBasis::OnlyAmounts:
        why = "見出しがなく、金額と読める列";
        break;
    case AmountBasis::Usual:
        why = shape.oneAmountPerLine ? "1 行に金額が一つ"
              : shape.headerLine > 0 ? "見出しに金額の列がありません"
                                     : "見出しがありません";
        break;
    case AmountBasis::Unclear:
        why = "決められません";
        break;
    }
    // A title ends in 」, which needs no space before the bracket.
    return column + (column.back() == ' ' || column.ends_with("」") ? "(" : " (") + why + ")";
}

bool isAmountTitle(std::string_view cell)
{
    return amountTitleOf(cell) != AmountTitle::None;
}

std::string columnTitleKey(std::string_view cell)
{
    return titleKey(cell);
}

bool readsAsWholeAmount(std::string_view utf8)
{
    const AmountReading reading = readAmountText(utf8, Commas::Grouping);
    return reading.status == AmountReading::Status::Amount ||
           reading.status == AmountReading::Status::TooLarge;
}

ReadResult readTable(RecordSource& source, const ReadOptions& options, const ReadEvents& events)
{
    return read(source, options, events, true);
}

ReadResult inspectTable(RecordSource& source, const ReadOptions& options, const ReadEvents& events)
{
    return read(source, options, events, false);
}

ReadResult readPayroll(ByteSource& input, const ReadOptions& options, const ReadEvents& events)
{
    TextRecords records(input, options.encoding);
    return readTable(records, options, events);
}

ReadResult inspectPayroll(ByteSource& input, const ReadOptions& options, const ReadEvents& events)
{
    TextRecords records(input, options.encoding);
    return inspectTable(records, options, events);
}

ReadResult readPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events)
{
    FileBytes bytes(input);
    return readPayroll(bytes, options, events);
}

ReadResult inspectPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events)
{
    FileBytes bytes(input);
    return inspectPayroll(bytes, options, events);
}

} // namespace tallivo::batch
