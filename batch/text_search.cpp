/*
 * Reduces a cell and a query to one common spelling and then looks for plain substrings, so that
 * the search itself needs no knowledge of widths, kana or case. The query is folded once, when the
 * matcher is made; a cell is folded when it is asked about, into a buffer the matcher reuses, so
 * one matcher must not serve two threads at once. Amounts take a separate path: the query is read
 * as an amount once, and its digits are sought in a figure's digits.
 */
#include "batch/text_search.h"

#include "batch/text_encoding.h"
#include "core/amount_text.h"

#include <array>

namespace tallivo::batch {
namespace {

constexpr char32_t kHalfWidthFirst = 0xFF61;
constexpr char32_t kHalfWidthVoiced = 0xFF9E;     // ﾞ
constexpr char32_t kHalfWidthSemiVoiced = 0xFF9F; // ﾟ

// U+FF61..U+FF9F, the half-width katakana and marks, as full-width ones.
constexpr std::array<char16_t, 63> kFullWidthKana{
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
static_assert(kFullWidthKana.size() == kHalfWidthSemiVoiced - kHalfWidthFirst + 1,
              "one full-width character for each half-width one");

// The katakana a voiced mark after it makes (ｶﾞ is ガ), or 0.
char32_t voiced(char32_t kana)
{
    // ウ stands alone: ヴ lies far from it in Unicode, so a step of one does not reach it.
    if (kana == U'ウ')
        return U'ヴ';
    // ッ sits between ヂ and ツ and shifts the pairs by one, so the parity is counted from カ before
    // it and from ツ after it: テ is two past ツ, hence even, and gives デ.
    const bool kaToTo = kana >= U'カ' && kana <= U'ト' && kana != U'ッ';
    // カ キ ク … ト alternate with their voiced forms, from カ (U+30AB).
    if (kaToTo && (kana < U'ッ' ? (kana - U'カ') % 2 == 0 : (kana - U'ツ') % 2 == 0))
        return kana + 1;
    if (kana >= U'ハ' && kana <= U'ホ' && (kana - U'ハ') % 3 == 0)
        return kana + 1;
    return 0;
}

// ハ バ パ ヒ ビ ピ … run in threes, so a plain kana is at each multiple of three from ハ and its
// semi-voiced form two further on.
char32_t semiVoiced(char32_t kana)
{
    return kana >= U'ハ' && kana <= U'ホ' && (kana - U'ハ') % 3 == 0 ? kana + 2 : 0;
}

} // namespace

void foldForSearch(std::string_view text, std::string& out)
{
    out.clear();
    char32_t last = 0;      // the last character written beyond ASCII
    std::size_t lastAt = 0; // where it starts in `out`
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            ++at;
            last = 0;
            if (byte == ' ' || byte == '\t')
                continue;
            out.push_back(byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : char(byte));
            continue;
        }
        const DecodedCharacter decoded = decodeUtf8(text.substr(at));
        if (decoded.length == 0) { // no character: kept as it is
            out.push_back(char(byte));
            ++at;
            last = 0;
            continue;
        }
        at += decoded.length;
        char32_t c = decoded.codePoint;
        if (c == 0x3000) // the ideographic space
            continue;
        if (c >= 0xFF01 && c <= 0xFF5E) { // full-width ASCII
            c = c - 0xFF01 + 0x21;
            out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
            last = 0;
            continue;
        }
        if (c >= kHalfWidthFirst && c <= kHalfWidthSemiVoiced) {
            // A voiced mark joins the kana before it.
            const char32_t joined = c == kHalfWidthVoiced       ? voiced(last)
                                    : c == kHalfWidthSemiVoiced ? semiVoiced(last)
                                                                : 0;
            if (joined != 0) {
                // Cuts off the plain kana written last and puts the joined one in its place: for
                // ﾀﾞ the output first gets タ, which then gives way to ダ.
                out.resize(lastAt);
                appendUtf8(out, joined);
                last = 0;
                continue;
            }
            c = kFullWidthKana[c - kHalfWidthFirst];
        }
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) // hiragana
            c += 0x60;
        lastAt = out.size();
        appendUtf8(out, c);
        last = c;
    }
}

TextMatcher::TextMatcher(std::string_view query)
{
    foldForSearch(query, m_query);
    const AmountReading reading = readAmountText(query, Commas::Grouping);
    if (reading.status == AmountReading::Status::Amount)
        m_digits = std::to_string(reading.amount);
}

bool TextMatcher::inText(std::string_view cell) const
{
    // An empty query would be found at the start of any string, so it is turned away before the
    // search.
    if (m_query.empty() || cell.empty())
        return false;
    foldForSearch(cell, m_folded);
    return m_folded.find(m_query) != std::string::npos;
}

bool TextMatcher::inFigure(std::string_view digits) const
{
    return !m_digits.empty() && digits.find(m_digits) != std::string_view::npos;
}

} // namespace tallivo::batch
