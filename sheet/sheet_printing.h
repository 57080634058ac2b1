#pragma once

// The sheet on paper: its rows as the printing layer's report, with the
// pieces the sheet shows (their rules and the stock taken into account) and,
// with a stock, the bank order for what it lacks.

#include "batch/payroll_list.h"
#include "print/print_report.h"

#include <chrono>

namespace tallivo {

struct SheetReport {
    print::Report report;
    // Rows left off the paper: those their rule cannot pay. Empty rows (no
    // name, no amount) are left off too, and not counted.
    int unpayableRows = 0;
};

// The list must be up to date (SheetModel::finishServing).
SheetReport sheetReport(const batch::PayrollList& list, std::chrono::year_month_day payDate);

} // namespace tallivo
