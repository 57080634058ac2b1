#pragma once

#include "batch.h"

#include <cstdio>

namespace tallivo::cli {

enum class Format { Text, Csv, Json };

struct ReportOptions {
    Format format = Format::Text;
    bool totalsOnly = false;
    bool bankOrder = false; // each coin's total as rolls of fifty plus loose coins
};

// Writes the 金種表: one row per amount (unless totals only) and the totals.
// Text is an aligned table; CSV is UTF-8 with a BOM and CRLF line ends, as
// Japanese spreadsheets open it; JSON is one object.
void writeReport(std::FILE* out, const batch::Batch& batch, const ReportOptions& options);

} // namespace tallivo::cli
