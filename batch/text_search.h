#pragma once

// Finding a person in a list by what a clerk types: part of a name, a
// 社員番号, an amount. Plain C++: the sheet's find bar asks it of each cell.
//
// Text is compared as a clerk reads it, not as it is encoded: widths alike
// (ＡＢＣ１２３ is ABC123, ﾔﾏﾀﾞ is ヤマダ), hiragana as katakana (やまだ finds
// ヤマダ), Latin letters in either case, and spaces left out (山田太郎 finds
// 山田　太郎). An amount typed with grouping commas, ¥ or 円 (250,000円) finds
// the figure 250000, as a part of a longer one too.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallivo::batch {

// The text as the search compares it, in `out` (replaced).
void foldForSearch(std::string_view text, std::string& out);

class TextMatcher {
public:
    explicit TextMatcher(std::string_view query);

    // Nothing to look for: only spaces, or nothing at all.
    bool empty() const { return m_query.empty(); }
    // Whether a cell of text holds the query.
    bool inText(std::string_view cell) const;
    // Whether a figure, as plain digits, holds the query's amount.
    bool inFigure(std::string_view digits) const;

private:
    std::string m_query;
    std::string m_digits; // the query as an amount's plain digits, when it is one
    mutable std::string m_folded;
};

} // namespace tallivo::batch
