/*
 * Turns the displayed result into tab-separated rows, reusing the display's own texts rather than
 * computing the figures again.
 */
#include "core/result_table.h"

namespace tallivo {
namespace {

// Drops the grouping commas, so "1,234" becomes "1234".
std::string cell(const std::string& displayText)
{
    std::string digits;
    for (char c : displayText) {
        if (c != ',')
            digits.push_back(c);
    }
    return digits.empty() ? std::string("0") : digits;
}

} // namespace

std::string resultTableText(const ResultView& view, bool includeNisen)
{
    std::string text = "金種\t枚数\t金額\r\n";
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Denomination& d = kDenominations[slot];
        text += d.name;
        // Only the 2,000 yen row is optional in kDenominations, so no other row can read as
        // unused.
        if (d.optional && !includeNisen)
            text += "\t使用しない\t使用しない\r\n";
        else
            text += "\t" + cell(view.countText[slot]) + "\t" + cell(view.amountText[slot]) + "\r\n";
    }
    text += "合計\t" + cell(view.totalCountText) + "\t" + cell(view.totalAmountText) + "\r\n";
    return text;
}

} // namespace tallivo
