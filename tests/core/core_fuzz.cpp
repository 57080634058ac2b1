// Feeds arbitrary bytes to the amount text functions and to a calculation run
// whose entries are the input's lines, checking what must hold for any input.
#include "core/calculation.h"
#include "tests/support/fuzz_check.h"

#include <cstdint>
#include <string_view>

using namespace tallivo;

using tallivo::test::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string formatted = formatAmount(input, kEntryPattern);
    const std::optional<Amount> parsed = parseAmount(input);
    if (parsed) {
        check(*parsed >= 0 && *parsed <= kMaxEntryAmount);
        // A readable text regroups to the same amount.
        check(formatted == formatAmount(*parsed, kEntryPattern));
        check(parseAmount(formatted).value_or(0) == *parsed);
    }

    EntryTexts texts;
    std::size_t begin = 0;
    for (int i = 0; i < kEntryCount && begin <= input.size(); ++i) {
        const std::size_t end = std::min(input.find('\n', begin), input.size());
        texts[i] = std::string(input.substr(begin, end - begin));
        begin = end + 1;
    }

    for (bool includeNisen : {true, false}) {
        const CalculationResult result = runCalculation(texts, includeNisen);
        std::int64_t sum = 0;
        WideTally expected;
        for (int i = 0; i < kEntryCount; ++i) {
            if (const std::optional<Amount> a = parseAmount(texts[i])) {
                sum += *a;
                expected.add(breakDownAmount(*a, includeNisen));
            }
        }
        check(result.view.totalAmountText == formatAmount(sum, kDisplayPattern));
        // Blank means no entry reads as an amount above zero.
        check(result.beep == (sum == 0));
        for (int slot = 0; slot < kSlotCount; ++slot) {
            check(expected.count(slot) >= 0);
            check(result.view.countText[slot] ==
                  formatAmount(expected.count(slot), kDisplayPattern));
            check(result.view.countText[slot].find('-') == std::string::npos);
        }
        if (!includeNisen)
            check(result.view.countText[kNisenSlot].empty());
    }
    return 0;
}
