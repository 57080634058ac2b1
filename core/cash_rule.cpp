/*
 * Keeps the limits on how many pieces of each denomination a payment may use, and converts them to
 * and from text. The setters store a slot's minimum or maximum and then call update, which
 * refreshes the masks and the greedy class derived from them. Reading splits the text into items,
 * applies minimums and maximums as they come, gathers exclusions in a mask, and settles
 * contradictions after the last item. The first error ends the reading and carries the offending
 * piece and its offset. formatRule writes the compact text form, and describeRule puts the same
 * limits into Japanese words.
 */
#include "core/cash_rule.h"

#include "core/amount_text.h"

#include <algorithm>
#include <vector>

namespace tallivo {

std::string TextError::message() const
{
    std::string text;
    if (line > 0)
        text = std::to_string(line) + " 行目: ";
    text += "「" + token + "」: " + reason;
    return text;
}

CashRule CashRule::fromNisenSwitch(bool includeNisen)
{
    CashRule rule;
    if (!includeNisen)
        rule.exclude(kNisenSlot);
    return rule;
}

void CashRule::setMinCount(int slot, Amount count)
{
    // Out-of-range counts are pulled to the nearest bound, not refused: -3 is stored as 0.
    m_min[slot] = std::clamp<Amount>(count, 0, kMaxCount);
    update(slot);
}

void CashRule::setMaxCount(int slot, Amount count)
{
    // A maximum no amount can reach is no maximum, and has no text form.
    m_max[slot] = count > kMaxCount ? kNoMaximum : std::max<Amount>(count, 0);
    update(slot);
}

void CashRule::setNisen(bool on)
{
    if (on) {
        allow(kNisenSlot);
    } else {
        // The minimum goes first; one left above zero on an excluded denomination would be a
        // conflict for firstConflict to report.
        setMinCount(kNisenSlot, 0);
        exclude(kNisenSlot);
    }
}

// The solver's fast path asks for one byte instead of looking at every slot.
void CashRule::update(int slot)
{
    // Each mask has one bit per slot. Both must be brought up to date before the class below is
    // chosen, because it is derived from the masks and not from the slot that changed.
    const std::uint16_t bit = 1u << slot;
    m_minMask = m_min[slot] > 0 ? (m_minMask | bit) : (m_minMask & ~bit);
    m_limitMask = m_max[slot] != kNoMaximum ? (m_limitMask | bit) : (m_limitMask & ~bit);
    // Any minimum rules the greedy classes out. Otherwise a rule without maximums is WithNisen,
    // and one whose single limit is a nisen maximum of 0 is WithoutNisen; a nisen maximum of 5
    // falls through to No.
    if (m_minMask != 0)
        m_greedy = Greedy::No;
    else if (m_limitMask == 0)
        m_greedy = Greedy::WithNisen;
    else if (m_limitMask == kNisenBit && m_max[kNisenSlot] == 0)
        m_greedy = Greedy::WithoutNisen;
    else
        m_greedy = Greedy::No;
}

std::optional<int> CashRule::firstConflict() const
{
    // Slots are tried in order, so with several conflicts the lowest slot is the one returned.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (m_min[slot] > m_max[slot])
            return slot;
    }
    return std::nullopt;
}

std::optional<int> slotOfFace(std::int64_t faceValue)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (kDenominations[slot].faceValue == faceValue)
            return slot;
    }
    return std::nullopt;
}

namespace {

constexpr std::string_view kIdeographicSpace = "\u3000";

constexpr const char* kUnknownItem = "exclude=、only=、min=、max= のどれかで始めてください";
constexpr const char* kEmptyList = "金種を書いてください";
// The faces listed here repeat those in kDenominations, and the range in kNotACount repeats the
// limit readCounts passes on; the texts have to change along with them.
constexpr const char* kNotAFace = "金種ではありません (10000 5000 2000 1000 500 100 50 10 5 1)";
constexpr const char* kNoColon = "金種:枚数 の形で書いてください";
constexpr const char* kNotACount = "枚数は 0 から 99999999 までの半角数字です";
constexpr const char* kMinTwice = "この金種の最小枚数が二度あります";
constexpr const char* kMaxTwice = "この金種の最大枚数が二度あります";
constexpr const char* kMinOnExcluded = "使わない金種に最小枚数があります";
constexpr const char* kMaxOnExcluded = "使わない金種に最大枚数があります";

struct Token {
    // A view into the text being read, which must stay alive while tokens are in use. An error
    // copies the piece into its own string, so it can outlive that text.
    std::string_view text;
    std::size_t offset = 0;
};

// Splits at spaces, tabs and ideographic spaces, keeping each piece's offset.
std::vector<Token> splitItems(std::string_view text)
{
    std::vector<Token> items;
    std::size_t i = 0;
    std::size_t start = std::string_view::npos;
    // npos in start means no item is open, so closing at each separator in a run adds no empty
    // items.
    auto close = [&](std::size_t end) {
        if (start != std::string_view::npos)
            items.push_back({text.substr(start, end - start), start});
        start = std::string_view::npos;
    };
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
            close(i);
            ++i;
        } else if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace) {
            close(i);
            // This space takes several bytes, so the whole sequence is skipped; moving one byte
            // would leave its tail to start a false item.
            i += kIdeographicSpace.size();
        } else {
            if (start == std::string_view::npos)
                start = i;
            ++i;
        }
    }
    close(text.size());
    return items;
}

std::vector<Token> splitList(const Token& list)
{
    std::vector<Token> elements;
    std::size_t start = 0;
    // The loop runs one past the last character so that the end closes the final element as a
    // comma would. Empty elements are kept: "100,,50" yields "100" at 0, an empty one at 4 and
    // "50" at 5, which lets the reader point at the gap.
    for (std::size_t i = 0; i <= list.text.size(); ++i) {
        if (i == list.text.size() || list.text[i] == ',') {
            elements.push_back({list.text.substr(start, i - start), list.offset + start});
            start = i + 1;
        }
    }
    return elements;
}

// Good for one reading: finish moves the result out, and the exclusion mask and the remembered
// tokens are not reset.
class RuleReader {
public:
    RuleReading read(std::string_view text)
    {
        for (const Token& item : splitItems(text)) {
            // After a failure the returned rule may already hold limits from earlier items, so the
            // error has to be looked at before the rule is used.
            if (!readItem(item))
                return finish();
        }
        checkConsistency();
        return finish();
    }

private:
    bool fail(const Token& token, std::string reason)
    {
        // The result is false every time, so a reader can record the error and stop in one return
        // statement.
        m_reading.error = TextError{0, token.offset, std::string(token.text), std::move(reason)};
        return false;
    }

    RuleReading finish() { return std::move(m_reading); }

    bool readItem(const Token& item)
    {
        const std::size_t equals = item.text.find('=');
        if (equals == std::string_view::npos)
            return fail(item, kUnknownItem);
        const std::string_view key = item.text.substr(0, equals);
        // The offset moves past the key and the equals sign, so errors inside the value still
        // point into the whole text.
        const Token value{item.text.substr(equals + 1), item.offset + equals + 1};
        if (key == "exclude" || key == "only")
            return readFaces(item, value, key == "only");
        if (key == "min" || key == "max")
            return readCounts(item, value, key == "min");
        return fail(item, kUnknownItem);
    }

    std::optional<int> readFace(const Token& token)
    {
        // The bound is the largest face. A number within it can still fail: 300 reads as a number
        // but matches no slot.
        if (const std::optional<std::int64_t> face = readWholeNumber(token.text, 10000))
            return slotOfFace(*face);
        return std::nullopt;
    }

    bool readFaces(const Token& item, const Token& value, bool only)
    {
        // An empty value has no text to quote, so the error names the whole item.
        if (value.text.empty())
            return fail(item, kEmptyList);
        std::uint16_t listed = 0;
        for (const Token& element : splitList(value)) {
            const std::optional<int> slot = readFace(element);
            if (!slot)
                return fail(element, element.text.empty() ? kEmptyList : kNotAFace);
            listed |= 1u << *slot;
        }
        // "only" is stored as the exclusion of everything it leaves out, so items add up in any
        // order: "only=1000,500 only=500,100" leaves just 500. The mask strips the high bits that
        // ~ sets beyond the last slot.
        m_excluded |= only ? static_cast<std::uint16_t>(~listed & kAllSlots) : listed;
        return true;
    }

    bool readCounts(const Token& item, const Token& value, bool isMin)
    {
        if (value.text.empty())
            return fail(item, kEmptyList);
        for (const Token& element : splitList(value)) {
            const std::size_t colon = element.text.find(':');
            if (colon == std::string_view::npos) {
                if (element.text.empty())
                    return fail(element, kEmptyList);
                // A valid face standing alone, such as "1000", is told that its count is missing;
                // other text is told that it is not a denomination.
                return fail(element, readFace(element) ? kNoColon : kNotAFace);
            }
            const Token faceText{element.text.substr(0, colon), element.offset};
            const Token countText{element.text.substr(colon + 1), element.offset + colon + 1};
            const std::optional<int> slot = readFace(faceText);
            if (!slot)
                return fail(faceText, kNotAFace);
            const std::optional<std::int64_t> count =
                readWholeNumber(countText.text, CashRule::kMaxCount);
            if (!count)
                return fail(countText, kNotACount);
            // Remembered per slot across all items, so "min=100:1 min=100:2" is refused at its
            // second element. The token also gives checkConsistency something to point at.
            std::optional<Token>& seen = isMin ? m_minToken[*slot] : m_maxToken[*slot];
            if (seen)
                return fail(element, isMin ? kMinTwice : kMaxTwice);
            seen = element;
            if (isMin)
                m_reading.rule.setMinCount(*slot, static_cast<Amount>(*count));
            else
                m_reading.rule.setMaxCount(*slot, static_cast<Amount>(*count));
        }
        return true;
    }

    // Exclusions may come after the minimums and maximums they contradict, so
    // the rule is checked as a whole once every item has been read.
    void checkConsistency()
    {
        CashRule& rule = m_reading.rule;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!(m_excluded & (1u << slot)))
                continue;
            // Looked at before the exclusion is applied, while the maximum is still the one the
            // text gave. A maximum of 0 says the same as the exclusion and passes.
            if (m_maxToken[slot] && rule.maxCount(slot) > 0) {
                fail(*m_maxToken[slot], kMaxOnExcluded);
                return;
            }
            rule.exclude(slot);
        }
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (rule.minCount(slot) <= rule.maxCount(slot))
                continue;
            // The token is present here: a minimum above a maximum is above zero, and readCounts
            // stores the token whenever it sets one. "min=100:5 max=100:3" is reported at "100:5"
            // with the maximum 3 in the reason.
            fail(*m_minToken[slot], rule.maxCount(slot) == 0
                                        ? std::string(kMinOnExcluded)
                                        : "最小枚数が最大枚数 (" +
                                              std::to_string(rule.maxCount(slot)) +
                                              ") を超えています");
            return;
        }
    }

    static constexpr std::uint16_t kAllSlots = (1u << kSlotCount) - 1;

    RuleReading m_reading;
    std::uint16_t m_excluded = 0;
    std::array<std::optional<Token>, kSlotCount> m_minToken{};
    std::array<std::optional<Token>, kSlotCount> m_maxToken{};
};

void appendFace(std::string& out, int slot)
{
    out += std::to_string(kDenominations[slot].faceValue);
}

} // namespace

RuleReading readRuleText(std::string_view text)
{
    return RuleReader().read(text);
}

std::string formatRule(const CashRule& rule)
{
    std::string out;
    int allowedCount = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        allowedCount += rule.allows(slot) ? 1 : 0;
    const int excludedCount = kSlotCount - allowedCount;

    auto startItem = [&out](const char* key) {
        if (!out.empty())
            out += ' ';
        out += key;
    };

    if (excludedCount > 0) {
        // Writes the shorter list: three allowed of ten gives "only=", five of ten gives
        // "exclude=". When nothing is allowed every face is listed under "exclude=", since
        // readFaces refuses an empty "only=".
        const bool only = allowedCount > 0 && allowedCount < excludedCount;
        startItem(only ? "only=" : "exclude=");
        bool first = true;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // Picks the allowed slots for "only=" and the excluded ones for "exclude=" with a
            // single test.
            if (rule.allows(slot) != only)
                continue;
            if (!first)
                out += ',';
            appendFace(out, slot);
            first = false;
        }
    }

    for (const bool isMin : {true, false}) {
        bool first = true;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            // The maximum of an excluded slot is left out because the face list already covers it,
            // whereas a minimum is written even there. A rule without limits comes out as the
            // empty text, which reads back as the default rule.
            const bool listed =
                isMin ? rule.minCount(slot) > 0 : rule.allows(slot) && rule.hasMaximum(slot);
            if (!listed)
                continue;
            if (first)
                startItem(isMin ? "min=" : "max=");
            else
                out += ',';
            appendFace(out, slot);
            out += ':';
            out += std::to_string(isMin ? rule.minCount(slot) : rule.maxCount(slot));
            first = false;
        }
    }
    return out;
}

std::string describeRule(const CashRule& rule)
{
    auto count = [](Amount pieces) { return formatAmount(pieces, kDisplayPattern) + " 枚"; };
    int allowedCount = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        allowedCount += rule.allows(slot) ? 1 : 0;
    std::vector<std::string> parts;
    // Returns before the lists are built; the face list would otherwise have to name every
    // denomination.
    if (allowedCount == 0)
        return "どの金種も使わない";
    if (allowedCount < kSlotCount) {
        // The shorter list, as the text form chooses it.
        const bool only = allowedCount < kSlotCount - allowedCount;
        std::string faces;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (rule.allows(slot) != only)
                continue;
            if (!faces.empty())
                faces += "・";
            faces += kDenominations[slot].name;
        }
        parts.push_back(faces + (only ? "だけ" : "なし"));
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The face list has already dealt with excluded slots, so limits on them are not
        // described.
        if (!rule.allows(slot))
            continue;
        const Amount least = rule.minCount(slot);
        const bool most = rule.hasMaximum(slot);
        std::string face(kDenominations[slot].name);
        // The equal case is tested before the range: 3 and 3 reads "3 枚ちょうど", while 2 and 5 reads
        // "2〜5 枚".
        if (least > 0 && most && least == rule.maxCount(slot))
            parts.push_back(face + " " + count(least) + "ちょうど");
        else if (least > 0 && most)
            parts.push_back(face + " " + formatAmount(least, kDisplayPattern) + "〜" +
                            count(rule.maxCount(slot)));
        else if (least > 0)
            parts.push_back(face + " " + count(least) + "以上");
        else if (most)
            parts.push_back(face + " " + count(rule.maxCount(slot)) + "まで");
    }
    std::string words;
    // Parts are joined with "、" while faces within a part use "・". With no limits there are no
    // parts and the result is empty.
    for (const std::string& part : parts)
        words += (words.empty() ? "" : "、") + part;
    return words;
}

} // namespace tallivo
