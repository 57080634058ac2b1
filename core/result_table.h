#pragma once

#include "core/calculation.h"

#include <string>

namespace tallivo {

// The result display as tab-separated text that pastes into a spreadsheet as
// cells: a header row, one row per denomination with its count and value, and
// the total row. Figures are plain digits so that the sheet reads them as
// numbers; an empty result is 0. When the 2,000 yen note is switched off its
// row says so instead of giving figures. Lines end with CRLF.
std::string resultTableText(const ResultView& view, bool includeNisen);

} // namespace tallivo
