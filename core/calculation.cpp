/*
 * Turns the entry texts into one tally of notes and coins and writes its figures as display text.
 * Blank and unreadable entries add nothing to the tally.
 */
#include "core/calculation.h"

namespace tallivo {

ResultView makeResultView(const Tally& tally)
{
    ResultView view;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        formatAmountInto(view.countText[slot], tally.count(slot), kDisplayPattern);
        formatAmountInto(view.amountText[slot], tally.slotValue(slot), kDisplayPattern);
    }
    formatAmountInto(view.totalCountText, tally.totalCount(), kDisplayPattern);
    formatAmountInto(view.totalAmountText, tally.totalAmount(), kDisplayPattern);
    return view;
}

CalculationResult runCalculation(const EntryTexts& entryTexts, bool includeNisen)
{
    // The user asked for nothing when no entry reads as an amount above zero.
    bool beep = true;
    Tally tally;
    std::vector<int> unreadableEntries;

    for (int i = 0; i < kEntryCount; ++i) {
        const std::string& text = entryTexts[i];
        if (text.empty())
            continue;
        const std::optional<Amount> amount = parseAmount(text);
        if (!amount) {
            unreadableEntries.push_back(i + 1);
            continue;
        }
        // A readable "0" still joins the tally but leaves the beep on.
        if (*amount > 0)
            beep = false;
        // Each entry is broken down as a payment of its own: two entries of 5,000 give two 5,000
        // yen notes, not one of 10,000.
        tally.add(breakDownAmount(*amount, includeNisen));
    }

    return CalculationResult{beep, makeResultView(tally), std::move(unreadableEntries)};
}

} // namespace tallivo
