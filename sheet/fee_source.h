#pragma once

// The fee profile the bank order's fee is estimated with: a file the user
// chose, else the example profile installed with the program (and, where the
// program is not installed, the same example built in).

#include "core/fee_profile.h"

#include <QString>

#include <optional>

namespace tallivo {

class BankOrder;

struct FeeSource {
    QString path; // empty: the built-in example
    bool example = false;
    std::optional<FeeProfile> profile;
    QString error; // why the file gave no profile

    // "手数料の見積り: 550 円" and the rest of the line for the bank panel.
    QString estimate(const BankOrder& order) const;
    // Which profile it is, for a tooltip.
    QString description() const;
};

// Where the example profile is installed, or empty when it is not found.
QString installedFeeProfilePath();
// Reads the profile at `path`; an empty path is the example.
FeeSource loadFeeSource(const QString& path);

} // namespace tallivo
