#pragma once

// The invented payroll of tests/fixtures/payroll-300.csv (made by
// make_payroll_fixture.py) as the print tests read it: a header row, then a
// name and a plain amount per line.

#include "print/print_report.h"
#include "ui/toolkit.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallivo::test {

struct PayrollLine {
    QString name;
    Amount amount = 0;
};

inline std::vector<PayrollLine> readPayrollFixture(const QString& path)
{
    std::vector<PayrollLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QStringList records = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList cells = records[i].split(QLatin1Char(','));
        if (cells.size() == 2)
            lines.push_back({cells[0], cells[1].toInt()});
    }
    return lines;
}

inline print::Report reportOf(const std::vector<PayrollLine>& lines, bool includeNisen = true)
{
    using namespace std::chrono;
    print::Report report;
    report.nisenColumn = includeNisen;
    report.title = "12月分 給与";
    report.payDate = 2026y / December / 25d;
    long number = 0;
    for (const PayrollLine& line : lines)
        report.addRow(++number, {toStdString(line.name)}, line.amount,
                      breakDownAmount(line.amount, includeNisen));
    return report;
}

} // namespace tallivo::test
