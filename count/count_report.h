#pragma once

// The count on paper: one A4 page with the counts per denomination, the
// total, 予定額 and 過不足, the float kept and the deposit, the date, and
// the boxes the people who count and check it stamp, labelled as the payroll
// forms' are. A layout of the
// printing layer (print/paged_document.h), printed, previewed and saved as a
// PDF through it.

#include "batch/count_history.h"
#include "core/cash_count.h"
#include "core/result.h"
#include "print/paged_document.h"
#include "print/print_report.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QPrinter;

namespace tallivo {

struct CountReport {
    CountSheet sheet;
    QDateTime countedAt;
    QString note;
    QString registerName; // レジ, or empty
    // Tomorrow's change, when tomorrow's float is given, and its fee line.
    std::optional<ChangeOrder> change;
    QString changeFee;
    std::vector<std::string> stamps = print::defaultStamps();
};

// The shop's evening on paper: each register's count and the 店舗合計.
struct StoreReport {
    batch::StoreTotal total;
    QDateTime printedAt;
    std::vector<std::string> stamps = print::defaultStamps();
};

std::unique_ptr<print::PagedDocument> makeStoreDocument(const StoreReport& report);
Result<void> writeStorePdf(const QString& path, const StoreReport& report);
Result<void> printStore(QPrinter& printer, const StoreReport& report);

std::unique_ptr<print::PagedDocument> makeCountDocument(const CountReport& report);

// The name a saved page is offered under: "現金計数表_20261225_1152.pdf".
QString countPdfName(const CountReport& report);

// Writes the page as a PDF file, atomically (temporary file, then rename).
Result<void> writeCountPdf(const QString& path, const CountReport& report);
// Prints it on a printer already set up.
Result<void> printCount(QPrinter& printer, const CountReport& report);

} // namespace tallivo
