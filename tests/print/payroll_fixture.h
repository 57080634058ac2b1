#pragma once

// The invented payrolls of tests/fixtures (made by make_payroll_fixture.py)
// as the print tests read them: payroll-300.csv, a header row, then a name
// and a plain amount per line; payroll-departments.csv, the same people with
// a 社員番号 and a 所属 each.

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
    QString id;
    QString group;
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
            lines.push_back({cells[0], cells[1].toInt(), {}, {}});
        else if (cells.size() == 4) // 社員番号,氏名,所属,支給額
            lines.push_back({cells[1], cells[3].toInt(), cells[0], cells[2]});
    }
    return lines;
}

inline constexpr const char* kCompany = "株式会社タリボ商事";

inline print::Report reportOf(const std::vector<PayrollLine>& lines, bool includeNisen = true)
{
    using namespace std::chrono;
    print::Report report;
    report.nisenColumn = includeNisen;
    report.company = kCompany;
    report.title = "給与";
    report.payDate = 2026y / December / 25d;
    long number = 0;
    for (const PayrollLine& line : lines) {
        print::ReportRow row;
        row.number = ++number;
        row.names = {toStdString(line.name)};
        row.id = toStdString(line.id);
        row.group = toStdString(line.group);
        row.amount = line.amount;
        row.breakdown = breakDownAmount(line.amount, includeNisen);
        report.addRow(std::move(row));
    }
    return report;
}

} // namespace tallivo::test
