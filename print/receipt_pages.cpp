// 受領印一覧: the list each person stamps on receiving their pay.

#include "print/row_pages.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <memory>

namespace tallivo::print {
namespace {

// 受領印一覧: a row per person with the day received, a box to stamp a
// 10.5 mm seal into and room for a note. Twenty rows to an A4 page: the box
// is 14 mm wide and the row's height, 11.8 mm.
class ReceiptDocument final : public RowTableDocument {
public:
    explicit ReceiptDocument(const Report& report) : RowTableDocument(report, Layout::Receipt) {}

private:
    static constexpr qreal kStampBoxMm = 14;
    static constexpr qreal kRowMm = 11.8;

    std::vector<Column> columns(const PageCanvas& canvas, qreal widthMm) override
    {
        const TextStyle figures{Face::Gothic, 10};
        std::vector<Column> columns;
        identityColumns(columns, canvas, 10, figures);
        if (m_places.group != SIZE_MAX)
            columns[m_places.group].style = {Face::PGothic, 10};
        columns.push_back(
            {m_report.payments ? QStringLiteral("現金支給額") : QStringLiteral("支給額"), 28,
             Qt::AlignRight, figures});
        columns.push_back({QStringLiteral("受領日"), 22, Qt::AlignRight, {Face::PGothic, 9}});
        // The cell is the box: the column's rules and the row's close it.
        columns.push_back({QStringLiteral("受領印"), kStampBoxMm, Qt::AlignHCenter, figures});
        qreal fixed = 0;
        for (const Column& column : columns)
            fixed += column.widthMm;
        // The note takes a share of what is left, and the name keeps the most.
        const qreal note = std::clamp((widthMm - fixed) * 0.3, 20.0, 90.0);
        columns.push_back({QStringLiteral("備考"), note, Qt::AlignLeft, {Face::PGothic, 9}});
        return columns;
    }

    TextStyle nameStyle() const override { return {Face::PGothic, 11, false, 7}; }
    qreal headerPoints() const override { return 9; }
    qreal columnHeaderMm() const override { return 6; }
    qreal rowMm() const override { return kRowMm; }
    qreal footRowMm() const override { return 7; }

    QString detail(const QString& department) const override
    {
        QString text = QStringLiteral("人数　%1名%2　　受け取りの際、受領日を書き、受領印欄に"
                                      "押印してください。")
                           .arg(m_report.rows().size())
                           .arg(noEnvelopeNote(m_report));
        if (!department.isEmpty())
            text = QStringLiteral("所属　") + department + QStringLiteral("　　") + text;
        return text;
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        return identityCells(row) << figureText(row.amount) << QStringLiteral("月　　日")
                                  << QString() << QString();
    }

    QStringList sumCells(const QString& label, const RowSum& sum) const override
    {
        return labelCells(QStringLiteral("%1（%2名）").arg(label).arg(sum.people))
               << figureText(sum.amount) << QString() << QString() << QString();
    }

    std::vector<EndBlock> endBlocks() const override
    {
        std::vector<EndBlock> blocks;
        if (!departments().empty())
            departmentSummary(blocks);
        if (m_report.payments)
            blocks.push_back(paymentBlock(m_report));
        return blocks;
    }

    // 所属別集計: the people and the amount of each department.
    void departmentSummary(std::vector<EndBlock>& blocks) const
    {
        const TextStyle figures{Face::Gothic, 10};
        auto summary = std::make_shared<SummaryTable>();
        summary->table = std::make_shared<RowTable>();
        summary->table->setHeaderPoints(9);
        summary->table->setColumns(
            {{QStringLiteral("所属"), 60, Qt::AlignLeft, {Face::PGothic, 10}},
             {QStringLiteral("人数"), 18, Qt::AlignRight, figures},
             {QStringLiteral("支給額"), 32, Qt::AlignRight, figures}},
            0);
        summary->headerMm = 6;
        summary->titleStyle = {Face::PGothic, 10, true};
        for (const Department& department : departments())
            summary->lines.push_back({departmentName(department.name),
                                      figureText(qint64(department.rows.size())),
                                      figureText(department.amount)});
        const RowSum sum = reportSum();
        summary->total = {QStringLiteral("合計"), figureText(sum.people), figureText(sum.amount)};
        summaryBlocks(blocks, std::shared_ptr<const SummaryTable>(summary), bodyMm());
    }
};

} // namespace

std::unique_ptr<PagedDocument> makeReceiptDocument(const Report& report)
{
    return std::make_unique<ReceiptDocument>(report);
}

} // namespace tallivo::print
