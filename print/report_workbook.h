#pragma once

// What the print preview shows, as a workbook (.xlsx) beside its PDF: the
// 金種表 of the report's rows in the order they print, with their No, their
// 社員番号 and 所属 when they have them, their names, amounts and counts as
// numbers, the totals and the bank order, and the 金種別集計 on a sheet of
// its own (kinshu_workbook.h). Plain C++, as the report is.

#include "core/result.h"
#include "print/print_report.h"

#include <string>

namespace tallivo::print {

Result<std::string> reportWorkbook(const Report& report, const std::string& author);

} // namespace tallivo::print
