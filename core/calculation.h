#pragma once

#include "core/amount_text.h"
#include "core/denominations.h"

#include <array>
#include <string>
#include <vector>

namespace tallivo {

inline constexpr int kEntryCount = 20;

// The texts of the twenty entries, entry 1 first.
using EntryTexts = std::array<std::string, kEntryCount>;

// The twenty-two texts of the result display, each written by the display
// pattern, so zero is the empty text.
struct ResultView {
    std::array<std::string, kSlotCount> countText;
    std::array<std::string, kSlotCount> amountText;
    std::string totalCountText;
    std::string totalAmountText;

    friend bool operator==(const ResultView&, const ResultView&) = default;
};

struct CalculationResult {
    bool beep = false; // every entry was blank
    ResultView view;
    // Entries (numbered from 1) whose text is not an amount an entry can hold;
    // they are left out of the tally, and the caller decides how to tell the user.
    std::vector<int> unreadableEntries;
};

ResultView makeResultView(const Tally& tally);

CalculationResult runCalculation(const EntryTexts& entryTexts, bool includeNisen);

} // namespace tallivo
