#include "sheet/sheet_printing.h"

namespace tallivo {

SheetReport sheetReport(const batch::PayrollList& list, std::chrono::year_month_day payDate)
{
    SheetReport out;
    print::Report& report = out.report;
    report.nisenColumn = list.nisenColumn();
    report.payDate = payDate;
    if (list.stock())
        report.bankOrder = list.bankOrder();
    report.reserve(std::size_t(list.size()));
    for (int index = 0; index < list.size(); ++index) {
        const batch::PayrollListRow row = list.row(index);
        if (!list.isPerson(index))
            continue;
        if (row.status == batch::RowStatus::Unpayable) {
            ++out.unpayableRows;
            continue;
        }
        // Paid only by transfer: no line, no slip; counted in the payments.
        if (row.noEnvelope())
            continue;
        // The sheet's own row numbers, so a row left off shows as a gap.
        print::ReportRow printed;
        printed.number = index + 1;
        printed.names = {list.name(index)};
        printed.id = list.id(index);
        printed.group = list.department(index);
        printed.amount = row.amount;
        printed.breakdown = row.breakdown;
        printed.transfer = row.transfer;
        report.addRow(std::move(printed));
    }
    if (list.hasPayments())
        report.payments = list.payments();
    return out;
}

} // namespace tallivo
