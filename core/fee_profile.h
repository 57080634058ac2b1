#pragma once

#include "core/text_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo {

class BankOrder;

// A bank's fee for fetching pieces (両替手数料), as banks publish it: tiers of
// piece counts, each with its fee, the last perhaps open-ended with a step fee.
struct FeeTier {
    static constexpr std::int64_t kOpen = -1;

    std::int64_t from = 1;    // pieces, inclusive
    std::int64_t to = kOpen;  // pieces, inclusive, or kOpen
    std::int64_t fee = 0;     // yen for a count in the tier (the first `every` of an open one)
    std::int64_t stepFee = 0; // open tier: yen added for each further `every` pieces or part
    std::int64_t every = 0;   // open tier with a step: the step's size in pieces

    friend bool operator==(const FeeTier&, const FeeTier&) = default;
};

class FeeProfile {
public:
    FeeProfile() = default;
    FeeProfile(std::string name, std::vector<FeeTier> tiers)
        : m_name(std::move(name)), m_tiers(std::move(tiers))
    {
    }

    const std::string& name() const { return m_name; }
    const std::vector<FeeTier>& tiers() const { return m_tiers; }

    // The fee for fetching `pieces` pieces (nothing fetched costs nothing), or
    // nothing when the count lies beyond the last tier the profile has.
    std::optional<std::int64_t> feeFor(std::int64_t pieces) const;
    // The fee for the whole order, counted on all its pieces, notes and coins.
    std::optional<std::int64_t> feeFor(const BankOrder& order) const;

private:
    std::string m_name;
    std::vector<FeeTier> m_tiers;
};

// The text form of a fee profile, a file the user can edit (UTF-8):
//
//   # comment lines start with '#'; blank lines are ignored
//   name = 例: 架空の両替手数料        (optional, once: how the interfaces name it)
//   1-10 = 0                         (1 to 10 pieces: free)
//   11-500 = 550                     (11 to 500 pieces: 550 yen)
//   501-1000 = 1,100
//   1001- = 1,650 + 550 per 500      (from 1,001 on: 1,650 yen for the first
//                                     500, then 550 more for each further 500
//                                     pieces or part of 500)
//
// Tiers start at 1 piece and follow each other without gap or overlap; only
// the last may be open ("FROM-"), with or without "+ STEP per EVERY". Numbers
// are ASCII digits, grouping commas allowed, at most 999,999,999,999. With no
// open tier, a count beyond the last tier has no fee in the profile.
struct FeeProfileReading {
    FeeProfile profile;
    std::optional<TextError> error; // line is 1-based (0: the text has no tier at all)

    bool ok() const { return !error; }
};

FeeProfileReading readFeeProfile(std::string_view text);

// The example profile installed with the program (fee_profile_example.txt),
// built in for a program that is not installed.
extern const char* const kBuiltInFeeProfile;

} // namespace tallivo
