#pragma once

#include "core/denominations.h"
#include "core/text_error.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tallivo {

// The denominations one amount may be paid in (金種指定): which are allowed, and
// a minimum and a maximum count for each. The default rule allows every
// denomination in any number, which is the greedy breakdown with the 2,000 yen
// note; the window's 2,000 yen switch is the rule that excludes that note.
//
// An excluded denomination is one whose maximum is zero, so "max=10000:0" and
// "exclude=10000" are the same rule.
class CashRule {
public:
    // Larger than any count an amount of at most kMaxEntryAmount can use.
    static constexpr Amount kNoMaximum = std::numeric_limits<Amount>::max();
    // The largest minimum or maximum the text form accepts.
    static constexpr Amount kMaxCount = kMaxEntryAmount;

    CashRule() = default;
    // The rule of the 2,000 yen switch: everything, or everything but that note.
    static CashRule fromNisenSwitch(bool includeNisen);

    bool allows(int slot) const { return m_max[slot] > 0; }
    Amount minCount(int slot) const { return m_min[slot]; }
    Amount maxCount(int slot) const { return m_max[slot]; }
    bool hasMaximum(int slot) const { return m_max[slot] != kNoMaximum; }

    void exclude(int slot) { setMaxCount(slot, 0); }
    void allow(int slot) { setMaxCount(slot, kNoMaximum); }
    void setMinCount(int slot, Amount count);
    void setMaxCount(int slot, Amount count);
    // The 2,000 yen switch on a rule: takes the note in, in any number, or out
    // with any minimum on it; the rest of the rule as it was.
    void setNisen(bool on);

    // No minimum, no maximum, nothing excluded but perhaps the 2,000 yen note:
    // the amount breaks down greedily. Sets includeNisen when it returns true.
    bool isGreedy(bool& includeNisen) const
    {
        includeNisen = m_greedy == Greedy::WithNisen;
        return m_greedy != Greedy::No;
    }

    // The first slot whose minimum is above its maximum (a minimum on an
    // excluded denomination among them), or nothing when the rule is sound.
    // The text form never reads such a rule; setters can make one.
    std::optional<int> firstConflict() const;

    friend bool operator==(const CashRule&, const CashRule&) = default;

private:
    static constexpr std::uint16_t kNisenBit = 1u << kNisenSlot;

    std::array<Amount, kSlotCount> m_min{};
    std::array<Amount, kSlotCount> m_max{kNoMaximum, kNoMaximum, kNoMaximum, kNoMaximum,
                                         kNoMaximum, kNoMaximum, kNoMaximum, kNoMaximum,
                                         kNoMaximum, kNoMaximum};
    enum class Greedy : std::uint8_t { WithNisen, WithoutNisen, No };

    void update(int slot);

    std::uint16_t m_minMask = 0;   // slots with a minimum above zero
    std::uint16_t m_limitMask = 0; // slots with a maximum (zero included)
    Greedy m_greedy = Greedy::WithNisen;
};

// The text form of a rule, shared by the sheet's 金種指定 column, the CSV it
// saves and the command line. ASCII, items separated by spaces:
//
//   exclude=F[,F...]    these denominations are not used
//   only=F[,F...]       only these denominations are used
//   min=F:N[,F:N...]    at least N pieces of F
//   max=F:N[,F:N...]    at most N pieces of F (max=F:0 excludes F)
//
// F is a face value written as digits (10000 5000 2000 1000 500 100 50 10 5 1),
// N a count from 0 to 99,999,999. Items may repeat ("exclude=10000 exclude=2000");
// a minimum or maximum given twice for one denomination is an error, and so is
// a minimum above the maximum. The empty text is the default rule. Tabs and
// ideographic spaces separate items as spaces do.
//
// Example: "exclude=10000,2000 min=1000:5 max=100:20".
struct RuleReading {
    CashRule rule;
    std::optional<TextError> error; // line is 0; offset and token locate the fault

    bool ok() const { return !error; }
};

RuleReading readRuleText(std::string_view text);

// The canonical text of a rule: readRuleText gives the same rule back. Items
// come in the order exclude (or only, when fewer faces are allowed than
// excluded), min, max, faces largest first; the default rule is the empty text.
std::string formatRule(const CashRule& rule);

// A rule in words, as a clerk says it: "一万円なし、千円 5 枚以上". What is not
// used comes first ("一万円・二千円なし", or "千円・百円だけ" where fewer faces are
// used than not), then each used face's counts, largest face first: "5 枚以上",
// "20 枚まで", "3 枚ちょうど", "5〜10 枚". The default rule is the empty text.
std::string describeRule(const CashRule& rule);

// The slot of a face value, or nothing when no denomination has it.
std::optional<int> slotOfFace(std::int64_t faceValue);

} // namespace tallivo
