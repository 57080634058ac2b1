/*
 * Splits each person's pay into an envelope part and a transfer part, from what the options and
 * the header say. PaymentSplitter holds the state: its constructor turns the user's words into
 * keys, shape() picks the columns and the legend for one file, and split() judges rows against
 * them, so shape() must have succeeded first. Titles, cells and option values are compared as
 * columnTitleKey() results. split() settles what the columns decide and leaves the rest to
 * splitByRule(), which needs no file. PaymentTally sums the splits and can take one out again.
 */
#include "batch/cash_part.h"

#include "batch/kinshu_table.h"
#include "batch/text_encoding.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tallivo::batch {
namespace {

// Compared whole with a columnTitleKey() result, after splitTitle() has cut any legend off. An
// entry must therefore be spelled as that key comes out, or it matches nothing.
constexpr std::array<std::string_view, 22> kPaymentTitles{
    "支払区分", "支給区分",  "支払方法",      "支給方法",     "支払種別",   "支給種別",
    "支払形態", "支給形態",  "振込区分",      "現金振込区分", "受取方法",   "受取区分",
    "支払手段", "現金/振込", "振込/現金",     "現金・振込",   "振込・現金", "現金振込",
    "payment",  "paymethod", "paymentmethod", "paymenttype"};

// The order matters at the front: describe() shows the first three as examples to the user.
constexpr std::array<std::string_view, 10> kCashWords{
    "現金",       "現金支給",   "現金払", "現金払い", "現金支払",
    "現金支払い", "現金手渡し", "手渡し", "手渡",     "cash"};
// As with the cash words, the first three are the ones describe() shows.
constexpr std::array<std::string_view, 19> kTransferWords{
    "振込",     "振込み",     "振り込み", "振替",         "口座振込", "口座振込み", "口座振り込み",
    "銀行振込", "銀行振込み", "口座振替", "口座",         "銀行",     "振込支給",   "振込払い",
    "口座払い", "transfer",   "bank",     "banktransfer", "振込支払"};
// Looked up after the cash and transfer words, and kept even when the options replace those. 一部現金
// is not taken for cash, because the words are matched whole.
constexpr std::array<std::string_view, 14> kBothWords{
    "併用",       "現金振込併用", "振込現金併用", "現金+振込", "振込+現金",
    "現金・振込", "振込・現金",   "現金/振込",    "振込/現金", "一部現金",
    "端数現金",   "一部振込",     "both",         "split"};

// The transfer beside the export's cash column, or beside the net pay.
constexpr std::array<std::string_view, 7> kTransferTitles{
    "振込額", "振込金額", "振込", "振込合計", "振込合計額", "transfer", "banktransfer"};
// Matched at the start of the key, so 振込支給額 is found too. The bare 振込 stays in the whole-title
// list above: as a prefix it would also claim 振込区分, which says how a person is paid and not how
// much.
constexpr std::array<std::string_view, 4> kTransferPrefixes{"振込支給", "振込支払", "口座振込",
                                                            "銀行振込"};
// The net pay beside a cash column: the transfer is the rest when no column
// holds it.
constexpr std::array<std::string_view, 2> kNetPrefixes{"差引支給", "差引支払"};
constexpr std::array<std::string_view, 4> kNetTitles{"差引額", "差引金額", "手取額", "手取り額"};

template <std::size_t N>
bool isOneOf(std::string_view key, const std::array<std::string_view, N>& words)
{
    return std::find(words.begin(), words.end(), key) != words.end();
}

// For titles with open endings: 差引支給 finds 差引支給額 as well as 差引支給合計.
template <std::size_t N>
bool startsWithOneOf(std::string_view key, const std::array<std::string_view, N>& words)
{
    // substr() stops at the end of a shorter key, which then compares unequal, so no length check
    // is needed.
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return key.substr(0, word.size()) == word; });
}

// Full-width ASCII folded, the ideographic space a space; the rest kept, so
// that a legend's separators still stand between its items.
std::string folded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedCharacter c = decodeUtf8(text.substr(i));
        // A byte that does not decode is copied as it stands and stepped over singly, so the loop
        // moves on and the text around it survives.
        if (c.length == 0) {
            out.push_back(text[i++]);
            continue;
        }
        std::uint32_t cp = c.codePoint;
        i += c.length;
        // Full-width forms lie at a fixed distance from ASCII: U+FF08, the full-width parenthesis,
        // less 0xFEE0 is U+0028. Later code then has to look for one form of brackets, colons and
        // equals signs.
        if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        else if (cp == 0x3000)
            cp = ' ';
        appendUtf8(out, cp);
    }
    return out;
}

// A 支払区分's title and the legend after it: "支払区分(0:現金,1:振込)",
// "支給方法【1=振込 2=現金】", "支払区分 0=現金 1=振込".
struct TitleParts {
    // Both parts are folded text and not keys yet; the callers still pass them, or their pieces,
    // through columnTitleKey().
    std::string name;
    std::string legend;
};

TitleParts splitTitle(std::string_view cell)
{
    const std::string text = folded(cell);
    static constexpr std::string_view kOpen[] = {"(", "[", "<", "{", "【", "〔", "《", "〈", "「"};
    std::size_t at = std::string::npos;
    std::size_t openLength = 0;
    for (std::string_view open : kOpen) {
        const std::size_t found = text.find(open);
        // npos is the largest value, so a bracket that is absent cannot win, and the one nearest
        // the start of the title is kept.
        if (found < at) {
            at = found;
            openLength = open.size();
        }
    }
    // Without a bracket, a legend starts at the first code after a space.
    if (at == std::string::npos) {
        // Leading spaces are skipped in the search, or a title that begins with one would be cut
        // into an empty name and the rest.
        const std::size_t start = text.find_first_not_of(' ');
        const std::size_t space = text.find(' ', start == std::string::npos ? 0 : start);
        // The space counts as a cut only when a ':' or '=' follows it. "支払区分 0=現金 1=振込" gives the
        // name 支払区分 and the legend "0=現金 1=振込", while a title that merely contains a space stays
        // whole.
        if (space != std::string::npos && space + 1 < text.size() &&
            text.find_first_of(":=", space) != std::string::npos)
            return {text.substr(0, space), text.substr(space + 1)};
        return {text, {}};
    }
    std::string legend = text.substr(at + openLength);
    static constexpr std::string_view kClose[] = {")", "]", ">", "}", "】", "〕", "》", "〉", "」"};
    // One closing bracket at the very end is dropped, whichever kind it is; it need not pair with
    // the opening one. Left in place it would stick to the last word, and "振込)" might not be
    // recognised.
    for (std::string_view close : kClose) {
        if (legend.size() >= close.size() &&
            legend.compare(legend.size() - close.size(), close.size(), close) == 0) {
            legend.resize(legend.size() - close.size());
            break;
        }
    }
    return {text.substr(0, at), legend};
}

// The order decides conflicts: the user's cash values, the user's transfer values, then the usual
// words still switched on, then the words for both. A value given in both lists is therefore cash,
// and a user's value wins over a usual word with another meaning.
std::optional<PaymentWay> wordWay(std::string_view key, const std::vector<std::string>& cash,
                                  const std::vector<std::string>& transfer, bool usualCash,
                                  bool usualTransfer)
{
    if (std::find(cash.begin(), cash.end(), key) != cash.end())
        return PaymentWay::Cash;
    if (std::find(transfer.begin(), transfer.end(), key) != transfer.end())
        return PaymentWay::Transfer;
    if (usualCash && isOneOf(key, kCashWords))
        return PaymentWay::Cash;
    if (usualTransfer && isOneOf(key, kTransferWords))
        return PaymentWay::Transfer;
    if (isOneOf(key, kBothWords))
        return PaymentWay::Both;
    return std::nullopt;
}

// The legend's items, "0:現金", "1=振込", separated by commas, 、, /, ・,
// ; or spaces.
PaymentLegend readLegend(std::string_view legend)
{
    PaymentLegend out;
    std::vector<std::string> items;
    std::string item;
    static constexpr std::string_view kSeparators[] = {",", "、", "/", "・", ";", " ", "，", "／"};
    // Runs one step past the last byte, where the end counts as a separator, so that the last item
    // is stored like the others.
    for (std::size_t i = 0; i <= legend.size();) {
        bool separated = i == legend.size();
        std::size_t length = 1;
        for (std::string_view separator : kSeparators) {
            // Comparing at byte positions is sound in UTF-8: a multi-byte separator cannot match
            // from the middle of another character, so characters copied byte by byte stay whole.
            if (!separated && legend.substr(i, separator.size()) == separator) {
                separated = true;
                length = separator.size();
            }
        }
        if (separated) {
            // Separators in a row, such as a comma and a space, leave an empty item between them,
            // which is dropped.
            if (!item.empty())
                items.push_back(item);
            item.clear();
            i += length;
        } else {
            item.push_back(legend[i++]);
        }
    }
    for (const std::string& text : items) {
        const std::size_t mark = text.find_first_of(":=");
        // An item needs text on both sides of its first mark; a remark without a code is passed
        // over and does not spoil the rest.
        if (mark == std::string::npos || mark == 0 || mark + 1 >= text.size())
            continue;
        std::string code = columnTitleKey(text.substr(0, mark));
        std::string word = columnTitleKey(text.substr(mark + 1));
        // The legend is read with the usual words even when the options replace them for cells,
        // since it is the header's own wording.
        std::optional<PaymentWay> way = wordWay(word, {}, {}, true, true);
        if (!way) { // "現金:0"
            // The right side was no known word, so the left is tried. For "現金:0" the way is cash,
            // and the swap makes "0" the code that cells are compared with.
            way = wordWay(code, {}, {}, true, true);
            std::swap(code, word);
        }
        // An item with no known word on either side is left out, so a row with that code is later
        // reported as unreadable and not guessed at.
        if (way)
            out.codes.emplace_back(code, *way);
    }
    return out;
}

bool isTransferTitle(std::string_view cell)
{
    const std::string key = columnTitleKey(cell);
    return isOneOf(key, kTransferTitles) || startsWithOneOf(key, kTransferPrefixes);
}

bool isNetTitle(std::string_view cell)
{
    const std::string key = columnTitleKey(cell);
    return isOneOf(key, kNetTitles) || startsWithOneOf(key, kNetPrefixes);
}

std::string yen(std::int64_t value)
{
    return KinshuTable::grouped(value) + " 円";
}

} // namespace

const char* paymentWayWord(PaymentWay way)
{
    switch (way) {
    case PaymentWay::Cash:
        return "現金";
    case PaymentWay::Transfer:
        return "振込";
    case PaymentWay::Both:
        return "併用";
    case PaymentWay::Unsaid:
        break;
    }
    return "";
}

std::optional<CashPartRule> readCashPartRule(std::string_view text)
{
    CashPartRule rule;
    if (text == "none")
        return rule;
    // The whole text must be one number that fits an int: from_chars reports empty or overflowing
    // text as an error, and the check on `end` refuses trailing characters such as "10x".
    auto number = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return value;
    };
    constexpr std::string_view kBelow = "below:";
    if (text.starts_with(kBelow)) {
        // Commas are dropped first, so "below:1,000" reads as 1000.
        std::string digits;
        for (char c : text.substr(kBelow.size())) {
            if (c != ',')
                digits.push_back(c);
        }
        const std::optional<int> unit = number(digits);
        // Only these three units pass. splitByRule() divides by the unit, so zero must not get
        // through, and describeCashPartRule() has words for just these.
        if (!unit || (*unit != 100 && *unit != 1000 && *unit != 10000))
            return std::nullopt;
        rule.kind = CashPartRule::Kind::Below;
        rule.unit = *unit;
        return rule;
    }
    constexpr std::string_view kColumn = "fixed-transfer-column";
    // The size test asks for at least one character after the separator, and it also keeps the
    // index on the next line inside the text.
    if (text.starts_with(kColumn) && text.size() > kColumn.size() + 1 &&
        (text[kColumn.size()] == '=' || text[kColumn.size()] == ':')) {
        const std::optional<int> column = number(text.substr(kColumn.size() + 1));
        // Only a plausible range is checked here; whether the file has such a column is for
        // shape() to find out.
        if (!column || *column < 1 || *column > 1000)
            return std::nullopt;
        rule.kind = CashPartRule::Kind::TransferColumn;
        rule.transferColumn = *column;
        return rule;
    }
    return std::nullopt;
}

std::string cashPartRuleText(const CashPartRule& rule)
{
    switch (rule.kind) {
    case CashPartRule::Kind::None:
        break;
    case CashPartRule::Kind::Below:
        return "below:" + std::to_string(rule.unit);
    case CashPartRule::Kind::TransferColumn:
        return "fixed-transfer-column=" + std::to_string(rule.transferColumn);
    }
    return "none";
}

std::string describeCashPartRule(const CashPartRule& rule)
{
    switch (rule.kind) {
    case CashPartRule::Kind::None:
        break;
    case CashPartRule::Kind::Below: {
        const char* unit = rule.unit == 10000 ? "一万円" : rule.unit == 1000 ? "千円" : "百円";
        return std::string(unit) + "未満の端数を現金、残りを振込";
    }
    case CashPartRule::Kind::TransferColumn:
        return std::to_string(rule.transferColumn) + " 列目が振込額、残りを現金";
    }
    return "振込は全額を振込";
}

PaySplit splitByRule(Amount pay, PaymentWay way, const CashPartRule& rule)
{
    // A negative pay counts as nothing to pay, which keeps both parts at zero or above.
    pay = std::max<Amount>(pay, 0);
    if (way == PaymentWay::Cash)
        return {pay, 0, way};
    // Comes before the Unsaid case, so a file that does not say how people are paid is split as
    // well. With a unit of 1,000, a pay of 234,567 gives 567 in cash and 234,000 by transfer; 800
    // is all cash, and 200,000 leaves no cash.
    if (rule.kind == CashPartRule::Kind::Below) {
        const Amount cash = pay % rule.unit;
        return {cash, pay - cash, way};
    }
    if (way == PaymentWay::Unsaid)
        return {pay, 0, way};
    // Transfer and Both without a Below rule. A TransferColumn rule would end here too, but
    // split() handles that kind before it calls.
    return {0, pay, way};
}

// The comparisons add 0 or 1. take() must undo each line exactly, so a new counter belongs in
// both.
void PaymentTally::add(const PaySplit& s)
{
    ++people;
    cash += s.cash;
    transfer += s.transfer;
    envelopes += s.cash > 0;
    noEnvelope += s.cash == 0;
    byTransfer += s.transfer > 0;
    split += s.cash > 0 && s.transfer > 0;
    wayCash += s.way == PaymentWay::Cash;
    wayTransfer += s.way == PaymentWay::Transfer || s.way == PaymentWay::Both;
    // A row marked cash can also have both parts, when the file has a cash column with a transfer
    // beside it; it is not counted here.
    splitByRule += s.way != PaymentWay::Cash && s.cash > 0 && s.transfer > 0;
}

// Expects the same split that was added. When a row changes, take out the old split and then add
// the new one, or the counts drift.
void PaymentTally::take(const PaySplit& s)
{
    --people;
    cash -= s.cash;
    transfer -= s.transfer;
    envelopes -= s.cash > 0;
    noEnvelope -= s.cash == 0;
    byTransfer -= s.transfer > 0;
    split -= s.cash > 0 && s.transfer > 0;
    wayCash -= s.way == PaymentWay::Cash;
    wayTransfer -= s.way == PaymentWay::Transfer || s.way == PaymentWay::Both;
    splitByRule -= s.way != PaymentWay::Cash && s.cash > 0 && s.transfer > 0;
}

std::string describePaymentTally(const PaymentTally& t)
{
    std::string text = "現金 " + KinshuTable::grouped(t.envelopes) + " 人 " + yen(t.cash) +
                       "、振込 " + KinshuTable::grouped(t.byTransfer) + " 人 " + yen(t.transfer);
    if (t.split > 0)
        text += " (うち現金と併せて " + KinshuTable::grouped(t.split) + " 人)";
    if (t.noEnvelope > 0)
        text += "、現金なし " + KinshuTable::grouped(t.noEnvelope) + " 人 (封筒なし)";
    return text;
}

PaymentSplitter::PaymentSplitter(PaymentOptions options) : m_options(std::move(options))
{
    // Reads m_options, since the parameter has been moved from. The keys are made by the function
    // wayOf() uses on cells, so both sides meet in the same form.
    for (const std::string& value : m_options.cashValues)
        m_cashKeys.push_back(columnTitleKey(value));
    for (const std::string& value : m_options.transferValues)
        m_transferKeys.push_back(columnTitleKey(value));
}

bool isPaymentTitle(std::string_view cell)
{
    return isOneOf(columnTitleKey(splitTitle(cell).name), kPaymentTitles);
}

bool PaymentSplitter::shape(const InputShape& shape, std::string& refusal)
{
    // Kept as a copy because describe() and split() name columns from it later. The column fields
    // are cleared with it, so nothing from an earlier file carries over.
    m_shape = shape;
    m_legend = {};
    m_paymentColumn = 0;
    m_transferColumn = 0;
    m_netColumn = 0;
    m_transferByTitle = false;
    const std::vector<std::string>& header = shape.headerCells;
    const int amount = shape.amountColumn;
    auto outside = [&](int column) { return column > shape.fieldCount; };
    // Gives the first matching column, counted from 1, or 0 for none. The amount's own column is
    // passed over, so the column that supplies the pay is not also taken as the transfer or the
    // net pay.
    auto titled = [&](auto matches) {
        for (std::size_t c = 0; c < header.size(); ++c) {
            const int column = int(c) + 1;
            if (column != amount && matches(header[c]))
                return column;
        }
        return 0;
    };

    m_paymentColumn = m_options.paymentColumn > 0
                          ? m_options.paymentColumn
                          : titled([](const std::string& cell) { return isPaymentTitle(cell); });
    // Only a column given by number needs this check; one found by title comes from the header and
    // cannot be the amount's.
    if (m_options.paymentColumn > 0 && (outside(m_paymentColumn) || m_paymentColumn == amount)) {
        refusal = "--payment-column=" + std::to_string(m_paymentColumn) +
                  (m_paymentColumn == amount
                       ? ": その列は支給額の列です"
                       : ": ファイルは " + std::to_string(shape.fieldCount) + " 列です");
        return false;
    }
    // The header may be missing or shorter than the column number. A column chosen by number still
    // gets its legend when it has a title.
    if (m_paymentColumn > 0 && std::size_t(m_paymentColumn) <= header.size())
        m_legend = readLegend(splitTitle(header[std::size_t(m_paymentColumn - 1)]).legend);

    // Without a column to apply them to, the values would have no effect, so the run is refused
    // rather than ignoring them.
    if ((!m_options.cashValues.empty() || !m_options.transferValues.empty()) &&
        m_paymentColumn == 0) {
        refusal = "--cash-values と --transfer-values は支払区分の列の値です: この"
                  "ファイルには見出しが支払区分 (支給方法) の列がありません。"
                  "--payment-column=N で列を指定してください";
        return false;
    }
    m_cashColumn = shape.amountBasis == AmountBasis::Cash;
    const CashPartRule& rule = m_options.cashPart;
    // The cash column already gives the envelope's amount, and a rule would be a second,
    // conflicting answer.
    if (m_cashColumn && rule.any()) {
        refusal = "--cash-part=" + cashPartRuleText(rule) + ": このファイルには現金支給の列 (" +
                  columnName(amount, shape) +
                  ") があり、現金の分はその列から読みます。--cash-part は差引支給額だけの"
                  "ファイルに使います";
        return false;
    }
    if (rule.kind == CashPartRule::Kind::TransferColumn) {
        m_transferColumn = rule.transferColumn;
        if (outside(m_transferColumn) || m_transferColumn == amount ||
            m_transferColumn == m_paymentColumn) {
            refusal = "--cash-part=" + cashPartRuleText(rule) + ": " +
                      (m_transferColumn == amount ? "その列は支給額の列です"
                       : m_transferColumn == m_paymentColumn
                           ? "その列は支払区分の列です"
                           : "ファイルは " + std::to_string(shape.fieldCount) + " 列です");
            return false;
        }
    } else if (!rule.any()) {
        // Titles are searched only without a rule: a Below rule works the transfer out itself, and
        // a TransferColumn rule has named its column.
        m_transferColumn = titled([](const std::string& cell) { return isTransferTitle(cell); });
        m_transferByTitle = m_transferColumn > 0;
        // The net pay is needed only beside a cash column, where the transfer can be had as the
        // difference.
        if (m_cashColumn)
            m_netColumn = titled([](const std::string& cell) { return isNetTitle(cell); });
    }
    m_active = m_paymentColumn > 0 || rule.any() || m_transferColumn > 0 || m_netColumn > 0;
    return true;
}

std::optional<PaymentWay> PaymentSplitter::wayOf(std::string_view cell) const
{
    const std::string key = columnTitleKey(cell);
    if (key.empty())
        return std::nullopt;
    // Words come before the legend's codes, so a value from the options overrides what the header
    // says of it. With the header 支払区分(0:現金,1:振込), a cell "1" is no word and the legend makes it a
    // transfer; if a code is listed twice, the first counts.
    if (std::optional<PaymentWay> way =
            wordWay(key, m_cashKeys, m_transferKeys, m_cashKeys.empty(), m_transferKeys.empty()))
        return way;
    for (const auto& [code, way] : m_legend.codes) {
        if (code == key)
            return way;
    }
    return std::nullopt;
}

std::string PaymentSplitter::describe() const
{
    if (!m_active)
        return {};
    std::string text;
    if (m_paymentColumn > 0) {
        text = "支払区分の列は " + columnName(m_paymentColumn, m_shape) +
               (m_options.paymentColumn > 0 ? " (指定の列)" : "") + "。現金: ";
        auto list = [](const std::vector<std::string>& given, const auto& usual) {
            std::string words;
            if (!given.empty()) {
                for (const std::string& word : given)
                    words += (words.empty() ? "" : "・") + word;
            } else {
                for (std::size_t i = 0; i < 3 && i < usual.size(); ++i)
                    words += (words.empty() ? "" : "・") + std::string(usual[i]);
                words += " など";
            }
            return words;
        };
        // Shows the user's values as they were typed, not their keys.
        text += list(m_options.cashValues, kCashWords);
        text += "、振込: " + list(m_options.transferValues, kTransferWords);
        if (!m_legend.codes.empty()) {
            text += "、見出しの凡例 ";
            for (std::size_t i = 0; i < m_legend.codes.size(); ++i)
                text += (i > 0 ? " " : "") + m_legend.codes[i].first + "=" +
                        paymentWayWord(m_legend.codes[i].second);
        }
    } else {
        text = "支払区分の列なし";
    }
    text += "。現金の分: ";
    // These branches follow the order in which split() decides, so a change there needs the same
    // change here, or the note describes another split than the rows get.
    if (m_cashColumn) {
        text += columnName(m_shape.amountColumn, m_shape);
        if (m_transferColumn > 0)
            text += "、振込 " + columnName(m_transferColumn, m_shape);
        else if (m_netColumn > 0)
            text += "、振込は " + columnName(m_netColumn, m_shape) + " との差";
    } else if (m_transferColumn > 0) {
        text += (m_paymentColumn > 0 ? "振込の行は " : "") + columnName(m_transferColumn, m_shape) +
                (m_transferByTitle ? "" : " (--cash-part)") + " が振込額、残りを現金";
    } else if (m_options.cashPart.any()) {
        text +=
            (m_paymentColumn > 0 ? "振込の行は " : "") + describeCashPartRule(m_options.cashPart);
    } else {
        text += "振込の行は全額を振込 (端数を現金にするには --cash-part=below:1000)";
    }
    return text;
}

std::optional<PaySplit> PaymentSplitter::split(const PayrollRow& row, std::string& problem,
                                               int& column) const
{
    const Amount pay = std::max<Amount>(row.amount, 0);
    PaySplit out;
    if (m_paymentColumn > 0) {
        const std::string_view cell = row.cell(m_paymentColumn);
        const std::optional<PaymentWay> way = wayOf(cell);
        if (!way) {
            column = m_paymentColumn;
            // The key and not the raw cell decides which message applies, as wayOf() does, so a
            // cell whose key is empty is reported as empty.
            const std::string key = columnTitleKey(cell);
            problem = key.empty()
                          ? "支払区分が空の行 (" + columnName(m_paymentColumn, m_shape) + ")"
                          : "支払区分「" + std::string(cell) + "」を現金とも振込とも読めません (" +
                                columnName(m_paymentColumn, m_shape) +
                                "。--cash-values や --transfer-values で指定できます)";
            return std::nullopt;
        }
        out.way = *way;
    }
    // The amount read from a cell of the transfer's or the net pay's column.
    auto amountIn = [&](int at, const char* what) -> std::optional<Amount> {
        const std::string_view cell = row.cell(at);
        const AmountReading reading = readAmountText(cell, Commas::Grouping);
        if (reading.status == AmountReading::Status::Empty)
            return Amount(0);
        if (reading.status != AmountReading::Status::Amount) {
            column = at;
            problem = std::string(what) + "として読めない行 (" + columnName(at, m_shape) + ")";
            return std::nullopt;
        }
        return reading.amount;
    };

    // Comes first because the pay here is already the cash part, whatever the row's way says; the
    // way is only carried along for the tally.
    if (m_cashColumn) {
        out.cash = pay;
        if (m_transferColumn > 0) {
            const std::optional<Amount> transfer = amountIn(m_transferColumn, "振込額");
            if (!transfer)
                return std::nullopt;
            out.transfer = *transfer;
        } else if (m_netColumn > 0) {
            const std::optional<Amount> net = amountIn(m_netColumn, "差引支給額");
            if (!net)
                return std::nullopt;
            // The difference would be negative. An empty net cell reads as zero, so it is refused
            // too when there is cash.
            if (*net < pay) {
                column = m_netColumn;
                problem =
                    "現金支給額が差引支給額より多い行 (" + columnName(m_netColumn, m_shape) + ")";
                return std::nullopt;
            }
            // A net pay of 250,000 with 30,000 in cash leaves 220,000 by transfer.
            out.transfer = *net - pay;
        }
        return out;
    }

    if (out.way == PaymentWay::Cash) {
        out.cash = pay;
        // A row marked cash is checked against the transfer only when the user named that column.
        // A column found by its title is not consulted, and the row is all cash.
        if (m_transferColumn > 0 && !m_transferByTitle) {
            const std::optional<Amount> transfer = amountIn(m_transferColumn, "振込額");
            if (!transfer)
                return std::nullopt;
            if (*transfer > 0) {
                column = m_transferColumn;
                problem = "支払区分が現金の行に振込額があります (" +
                          columnName(m_transferColumn, m_shape) + ")";
                return std::nullopt;
            }
        }
        return out;
    }
    if (m_transferColumn > 0) {
        const std::optional<Amount> transfer = amountIn(m_transferColumn, "振込額");
        if (!transfer)
            return std::nullopt;
        if (*transfer > pay) {
            column = m_transferColumn;
            problem = "振込額が支給額より多い行 (" + columnName(m_transferColumn, m_shape) + ")";
            return std::nullopt;
        }
        // The row says transfer, yet the column holds zero or nothing. Carrying on would put the
        // whole pay into the envelope, so it is a bad line. A zero pay is let through, and without
        // a 支払区分 a zero simply means all cash.
        if (*transfer == 0 && out.way != PaymentWay::Unsaid && pay > 0) {
            column = m_transferColumn;
            problem = std::string("支払区分が") + paymentWayWord(out.way) +
                      "の行に振込額がありません (" + columnName(m_transferColumn, m_shape) + ")";
            return std::nullopt;
        }
        out.transfer = *transfer;
        // Cannot be negative after the check above: a pay of 234,567 with a transfer of 200,000
        // leaves 34,567 in cash.
        out.cash = pay - *transfer;
        return out;
    }
    // splitByRule() would send the whole pay by transfer, losing the cash part the row asks for,
    // so it is refused here.
    if (out.way == PaymentWay::Both && !m_options.cashPart.any()) {
        column = m_paymentColumn;
        problem = "支払区分が併用の行ですが、現金の分の決め方がありません (" +
                  columnName(m_paymentColumn, m_shape) +
                  "。--cash-part=below:1000 などで指定できます)";
        return std::nullopt;
    }
    // No transfer column is left to consider, so the rule is None or Below. With neither a 支払区分
    // nor a rule, the whole pay comes out as cash.
    return splitByRule(pay, out.way, m_options.cashPart);
}

} // namespace tallivo::batch
