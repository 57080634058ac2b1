/*
 * Parses a bank's fee tiers from text and looks up the fee for a number of pieces. Each line is
 * cut into Pieces, views that carry their offset within the line so that an error can point at the
 * faulty part. The parser collects the name and tiers locally and builds the profile only once the
 * whole text has passed, so a failed reading holds an empty one. It accepts only tiers that run on
 * from 1 without gap or overlap, which lets feeFor stop at the first tier that matches.
 */
#include "core/fee_profile.h"

#include "core/stock_plan.h"

#include <limits>

namespace tallivo {

namespace {

constexpr std::int64_t kMaxNumber = 999'999'999'999;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

struct Piece {
    std::string_view text;
    std::size_t offset = 0;
};

Piece trim(Piece p)
{
    while (!p.text.empty() && isSpace(p.text.front())) {
        p.text.remove_prefix(1);
        ++p.offset;
    }
    while (!p.text.empty() && isSpace(p.text.back()))
        p.text.remove_suffix(1);
    return p;
}

Piece sub(const Piece& p, std::size_t from, std::size_t length = std::string_view::npos)
{
    // For "11-500 = 550" the value is cut from 8 and trimming moves its offset to 9. `from` must
    // not exceed the text's size, or substr throws.
    return trim({p.text.substr(from, length), p.offset + from});
}

constexpr const char* kNotANumber = "0 から 999,999,999,999 までの半角数字で書いてください";

} // namespace

std::optional<std::int64_t> FeeProfile::feeFor(std::int64_t pieces) const
{
    if (pieces <= 0)
        return 0;
    for (const FeeTier& tier : m_tiers) {
        if (pieces < tier.from || (tier.to != FeeTier::kOpen && pieces > tier.to))
            continue;
        // Without a step the fee is flat; this also keeps zero out of the division below.
        if (tier.every <= 0)
            return tier.fee;
        // Whole steps past the first `every` pieces: with "1001- = 1650 + 550 per 500", 1500
        // pieces give 499 / 500 = 0 steps and 1650 yen, 1501 give 1 step and 2200 yen.
        const std::int64_t steps = (pieces - tier.from) / tier.every;
        // A fee beyond 64 bits is no estimate anyone needs.
        if (tier.stepFee > 0 &&
            steps > (std::numeric_limits<std::int64_t>::max() - tier.fee) / tier.stepFee)
            return std::nullopt;
        return tier.fee + steps * tier.stepFee;
    }
    // Reached by a count past the last closed tier, or by a profile without tiers.
    return std::nullopt;
}

std::optional<std::int64_t> FeeProfile::feeFor(const BankOrder& order) const
{
    return feeFor(order.totalPieces());
}

FeeProfileReading readFeeProfile(std::string_view text)
{
    FeeProfileReading reading;
    if (text.substr(0, kBom.size()) == kBom)
        text.remove_prefix(kBom.size());

    std::string name;
    bool named = false;
    std::vector<FeeTier> tiers;
    int lineNumber = 0;
    // Copies the token, since it views the caller's text, and moves `reading` out, so the result
    // has to be returned at once.
    auto fail = [&](const Piece& token, std::string reason) {
        reading.error =
            TextError{lineNumber, token.offset, std::string(token.text), std::move(reason)};
        return std::move(reading);
    };

    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = std::min(text.find('\n'), text.size());
        const Piece line = trim({text.substr(0, end), 0});
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.text.empty() || line.text.front() == '#')
            continue;

        const std::size_t equals = line.text.find('=');
        if (equals == std::string_view::npos)
            return fail(line, "「段 = 手数料」か「name = 名前」の形で書いてください");
        const Piece key = sub(line, 0, equals);
        const Piece value = sub(line, equals + 1);

        if (key.text == "name") {
            // The flag, not the text, marks the name as given, so an empty name counts too.
            if (named)
                return fail(key, "名前が二度あります");
            named = true;
            name = std::string(value.text);
            continue;
        }

        const std::size_t dash = key.text.find('-');
        if (dash == std::string_view::npos)
            return fail(key, "段は「11-500」のように枚数の範囲で書きます");
        const Piece fromText = sub(key, 0, dash);
        const Piece toText = sub(key, dash + 1);
        FeeTier tier;
        const std::optional<std::int64_t> from = readWholeNumber(fromText.text, kMaxNumber, true);
        if (!from)
            return fail(fromText, kNotANumber);
        tier.from = *from;
        // Nothing after the dash leaves `to` at kOpen.
        if (!toText.text.empty()) {
            const std::optional<std::int64_t> to = readWholeNumber(toText.text, kMaxNumber, true);
            if (!to)
                return fail(toText, kNotANumber);
            if (*to < *from)
                return fail(key, "範囲の終わりが始まりより小さくなっています");
            tier.to = *to;
        }

        // Has to come before the next check: kOpen is -1, so back().to + 1 would ask for a tier
        // from 0.
        if (!tiers.empty() && tiers.back().to == FeeTier::kOpen)
            return fail(key, "終わりのない段のあとに段は書けません");
        const std::int64_t expected = tiers.empty() ? 1 : tiers.back().to + 1;
        if (tier.from != expected)
            return fail(fromText, tiers.empty() ? std::string("最初の段は 1 枚からです")
                                                : "前の段に続けて " + std::to_string(expected) +
                                                      " 枚からにしてください");

        // "FEE" or, on an open tier, "FEE + STEP per EVERY".
        const std::size_t plus = value.text.find('+');
        const Piece feeText = sub(value, 0, plus);
        const std::optional<std::int64_t> fee = readWholeNumber(feeText.text, kMaxNumber, true);
        if (!fee)
            return fail(feeText, kNotANumber);
        tier.fee = *fee;
        if (plus != std::string_view::npos) {
            const Piece step = sub(value, plus + 1);
            // Closed tiers therefore keep `every` at 0, and feeFor charges them a flat fee.
            if (tier.to != FeeTier::kOpen)
                return fail(step, "「+ 手数料 per 枚数」は終わりのない最後の段だけに書けます");
            const std::size_t per = step.text.find("per");
            if (per == std::string_view::npos)
                return fail(step, "「+ 550 per 500」のように書いてください");
            const Piece stepFeeText = sub(step, 0, per);
            const Piece everyText = sub(step, per + 3);
            const std::optional<std::int64_t> stepFee =
                readWholeNumber(stepFeeText.text, kMaxNumber, true);
            if (!stepFee)
                return fail(stepFeeText, kNotANumber);
            const std::optional<std::int64_t> every =
                readWholeNumber(everyText.text, kMaxNumber, true);
            // feeFor takes an `every` of 0 as no step, so a step fee given with it would be
            // silently ignored.
            if (!every || *every == 0)
                return fail(everyText, "1 から 999,999,999,999 までの半角数字で書いてください");
            tier.stepFee = *stepFee;
            tier.every = *every;
        }
        tiers.push_back(tier);
    }
    if (tiers.empty()) {
        // `fail` reads lineNumber by reference; 0 marks an error of the whole text.
        lineNumber = 0;
        return fail(Piece{}, "手数料の段がありません");
    }
    reading.profile = FeeProfile(std::move(name), std::move(tiers));
    return reading;
}

} // namespace tallivo
