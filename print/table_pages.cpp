// 金種表: a row per person with their notes and coins, the totals, and
// what to order from the bank.

#include "core/bank_order.h"
#include "print/row_pages.h"
#include "ui/toolkit.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tallivo::print {
namespace {

// Builds a payroll table on RowTableDocument, which supplies the identity columns, the departments
// and the sums. columns() fits the figure columns to the page through figureScale() and keeps the
// resulting styles and the index of the first figure column in members. nameStyle() and
// departmentSummary() read those members, so columns() has to run before them. rowCells() and
// sumCells() must yield cells in the order columns() lays down: identity, amount, one per
// denomination, pieces. endBlocks() then adds the summaries that follow the rows.
constexpr qreal kMinNameMm = 28;

// The figure columns' share of a wide page: the name takes what it needs and
// at most a fifth of the width, the figures the rest, in a larger face.
struct FigureScale {
    qreal widths = 1;
    qreal points = 8;
};

// Widens the figures when the name would get more than its cap, narrows them when it would get
// less than kMinNameMm, and otherwise leaves them at 1. Width 277, fixed 40 and figures 126 leave
// 111 for the name against a cap of 55.4, so widths is 181.6 / 126 = 1.44 and 8 points become 9.6.
// Width 190 and fixed 50 leave only 14, so widths is 112 / 126 = 0.89.
FigureScale figureScale(qreal widthMm, qreal fixedMm, qreal figuresMm, qreal basePoints)
{
    // A fifth of the width counts only from 260 mm up; on a narrower page the cap stays at 52 mm.
    const qreal nameCap = std::max(52.0, widthMm * 0.2);
    const qreal room = widthMm - fixedMm;
    FigureScale scale;
    if (room - figuresMm > nameCap)
        scale.widths = (room - nameCap) / figuresMm;
    else if (room - figuresMm < kMinNameMm)
        scale.widths = std::max(0.6, (room - kMinNameMm) / figuresMm);
    // The type grows with the square root of the widening, up to 1.2 times, which is reached at a
    // widening of 1.44. Narrowed columns keep the base size, as the root is never taken of less
    // than 1.
    scale.points = std::min(basePoints * 1.2, basePoints * std::sqrt(std::max(1.0, scale.widths)));
    return scale;
}

// 金種表: each person's notes and coins, the totals, and what to order from
// the bank in bundles, rolls and loose pieces.
class TableDocument final : public RowTableDocument {
public:
    explicit TableDocument(const Report& report) : RowTableDocument(report, Layout::Table) {}

private:
    static constexpr qreal kAmountMm = 20;
    static constexpr qreal kCountMm = 9.5;
    static constexpr qreal kPiecesMm = 11;

    // True only for an optional denomination while the report has its column switched off; the
    // others are never off.
    bool nisenOff(int slot) const { return kDenominations[slot].optional && !m_report.nisenColumn; }

    std::vector<Column> columns(const PageCanvas& canvas, qreal widthMm) override
    {
        const TextStyle base{Face::Gothic, 8};
        std::vector<Column> columns;
        identityColumns(columns, canvas, 9, base);
        // Only the identity columns are in the list yet. figureScale() sets the name's room aside
        // itself, so a width given to the name column here would be counted twice.
        qreal fixed = 0;
        for (const Column& column : columns)
            fixed += column.widthMm;
        const qreal figuresMm = kAmountMm + kSlotCount * kCountMm + kPiecesMm;
        const FigureScale scale = figureScale(widthMm, fixed, figuresMm, base.points);
        m_figures = TextStyle{Face::Gothic, scale.points};
        m_nameStyle = TextStyle{Face::PGothic, scale.points, false, 6};
        columns[m_places.name].style = m_nameStyle;
        // The group column is there only for some reports, and SIZE_MAX marks its absence. It
        // takes the new size but keeps its own face.
        if (m_places.group != SIZE_MAX)
            columns[m_places.group].style.points = scale.points;
        // Taken before the amount column is added, so that it points at that column;
        // departmentSummary() copies from here to the end.
        m_firstFigure = columns.size();
        // With payments by transfer beside, the figure is the envelope's part.
        columns.push_back(
            {m_report.payments ? QStringLiteral("現金支給額") : QStringLiteral("支給額"),
             kAmountMm * scale.widths, Qt::AlignRight, m_figures});
        // A denomination that is switched off still gets its column, so the cells of rows and sums
        // stay aligned by slot.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            columns.push_back({toQString(std::string(kDenominations[slot].name)),
                               kCountMm * scale.widths, Qt::AlignRight, m_figures, nisenOff(slot)});
        }
        columns.push_back(
            {QStringLiteral("枚数"), kPiecesMm * scale.widths, Qt::AlignRight, m_figures});
        return columns;
    }

    TextStyle nameStyle() const override { return m_nameStyle; }
    qreal rowMm() const override { return 6; }
    qreal footRowMm() const override { return 6; }
    bool carries() const override { return m_report.carriedTotals; }

    // The head count is that of the whole report, also when a department is named.
    QString detail(const QString& department) const override
    {
        QString text = QStringLiteral("二千円札　%1　　人数　%2名")
                           .arg(m_report.nisenColumn ? QStringLiteral("使用する")
                                                     : QStringLiteral("使用しない"))
                           .arg(m_report.rows().size()) +
                       noEnvelopeNote(m_report);
        if (!department.isEmpty())
            text += QStringLiteral("　　所属　") + department;
        return text;
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        QStringList cells = identityCells(row);
        cells << figureText(row.amount);
        // Added up from the same counts as the cells, so the last column agrees with the row it
        // ends.
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            cells << figureOrBlank(row.breakdown.count(slot));
            pieces += row.breakdown.count(slot);
        }
        cells << figureOrBlank(pieces);
        return cells;
    }

    // The figures of a sum line, without its label, shared by the table's own sums and the
    // department summary. A zero is printed here, where a person's row leaves a blank, and a dash
    // marks a denomination not in use.
    QStringList figureCells(const RowSum& sum) const
    {
        QStringList cells{figureText(sum.amount)};
        for (int slot = 0; slot < kSlotCount; ++slot)
            cells << (nisenOff(slot) ? QStringLiteral("－") : figureText(sum.tally.count(slot)));
        cells << figureText(sum.tally.totalCount());
        return cells;
    }

    QStringList sumCells(const QString& label, const RowSum& sum) const override
    {
        QString text = label;
        // A department's line says how many people it sums.
        if (label.endsWith(QStringLiteral(" 計")))
            text += QStringLiteral("（%1名）").arg(sum.people);
        return labelCells(text) + figureCells(sum);
    }

    std::vector<EndBlock> endBlocks() const override
    {
        std::vector<EndBlock> blocks;
        if (!departments().empty())
            departmentSummary(blocks);
        blocks.push_back(kinshuSummary());
        if (m_report.payments)
            blocks.push_back(paymentBlock(m_report));
        return blocks;
    }

    // 所属別集計: a line per department with its people, amount, pieces of
    // each denomination and pieces in all, under the table's own figure
    // columns; and the totals.
    void departmentSummary(std::vector<EndBlock>& blocks) const
    {
        const std::vector<Column>& laid = m_table.columns();
        std::vector<Column> columns{
            {QStringLiteral("所属"), 0, Qt::AlignLeft, m_nameStyle},
            {QStringLiteral("人数"), 12, Qt::AlignRight, m_figures},
        };
        // Copied with the widths already scaled, so figureScale() must not be applied to them
        // again.
        for (std::size_t c = m_firstFigure; c < laid.size(); ++c)
            columns.push_back(laid[c]);
        auto summary = std::make_shared<SummaryTable>();
        summary->table = std::make_shared<RowTable>();
        summary->table->setColumns(std::move(columns), m_table.widthMm());
        summary->lineMm = footRowMm();
        // Each line has two cells before figureCells(), matching the two columns put before the
        // copied ones.
        for (const Department& department : departments())
            summary->lines.push_back(QStringList{departmentName(department.name),
                                                 figureText(qint64(department.rows.size()))} +
                                     figureCells(departmentSum(department)));
        // The total comes from the whole report, not from adding up the lines above.
        const RowSum sum = reportSum();
        summary->total =
            QStringList{QStringLiteral("合計"), figureText(sum.people)} + figureCells(sum);
        summaryBlocks(blocks, std::shared_ptr<const SummaryTable>(summary), bodyMm());
    }

    // Each denomination's count and value, and what to order from the bank
    // (notes in bundles of a hundred, coins in rolls of fifty).
    static constexpr qreal kGapMm = 4;
    static constexpr qreal kSummaryRowMm = 5;
    static constexpr qreal kSummaryWidths[] = {18, 20, 30, 20, 16};

    // The height is reserved before anything is drawn: the gap, then one row per denomination and
    // three more for title, header and total. With ten denominations that is 4 + 13 * 5 = 69 mm. A
    // row added in drawKinshuSummary() has to be added here too. The drawing function holds this,
    // so the document must outlive the block.
    EndBlock kinshuSummary() const
    {
        qreal width = 0;
        for (qreal w : kSummaryWidths)
            width += w;
        return {kGapMm + (kSlotCount + 3) * kSummaryRowMm,
                [this, width](PageCanvas& canvas, qreal top) {
                    drawKinshuSummary(canvas, QPointF(0, top + kGapMm), width);
                }};
    }

    void drawKinshuSummary(PageCanvas& canvas, QPointF at, qreal width) const
    {
        const WideTally& totals = m_report.totals();
        // The report's own order is used if it has one, otherwise one worked out from the totals.
        // Counts and values below come from the totals in either case; only the last two columns
        // follow the order.
        const BankOrder order = m_report.bankOrder ? *m_report.bankOrder : BankOrder(totals);
        RowTable summary;
        const TextStyle figures{Face::Gothic, 9};
        summary.setColumns(
            {{QStringLiteral("金種"), kSummaryWidths[0], Qt::AlignLeft, {Face::PGothic, 9}},
             {QStringLiteral("枚数"), kSummaryWidths[1], Qt::AlignRight, figures},
             {QStringLiteral("金額"), kSummaryWidths[2], Qt::AlignRight, figures},
             {QStringLiteral("帯封・棒金"), kSummaryWidths[3], Qt::AlignRight, figures},
             {QStringLiteral("バラ"), kSummaryWidths[4], Qt::AlignRight, figures}},
            0);
        // Inside the call, coordinates start from the block's own corner, so y counts from the
        // title.
        canvas.translate(at, [&] {
            canvas.fittedLine(QRectF(0, 0, width, kSummaryRowMm),
                              m_report.bankOrder
                                  ? QStringLiteral("金種別集計（帯封・棒金とバラは銀行に頼む分）")
                                  : QStringLiteral("金種別集計"),
                              {Face::PGothic, 9, true}, Qt::AlignLeft);
            qreal y = kSummaryRowMm;
            // The rules start under the title, which stands outside the table.
            const qreal tableTop = y;
            y += summary.drawHeader(canvas, y, kSummaryRowMm);
            for (int slot = 0; slot < kSlotCount; ++slot) {
                const Denomination& d = kDenominations[slot];
                const bool note = d.kind == DenominationKind::Note;
                QStringList cells{toQString(std::string(d.name)) +
                                  (note ? QStringLiteral("札") : QStringLiteral("玉"))};
                if (nisenOff(slot)) {
                    // The words take the place of the count, and the row ends there.
                    cells << QStringLiteral("使用しない");
                } else {
                    // No bundle, or nothing loose, is a blank: the bank
                    // reads what to hand over, not a list of zeros.
                    const std::int64_t bundles = order.bundles(slot);
                    cells << figureText(totals.count(slot)) << figureText(totals.slotValue(slot))
                          << (bundles == 0 ? QString()
                                           : figureText(bundles) + (note ? QStringLiteral("束")
                                                                         : QStringLiteral("本")))
                          << figureOrBlank(order.loose(slot));
                }
                summary.drawCells(canvas, y, kSummaryRowMm, cells, false);
                y += kSummaryRowMm;
            }
            // The last two cells stay blank, as bundles of notes and rolls of coins do not add up
            // to one figure.
            summary.drawCells(canvas, y, kSummaryRowMm,
                              {QStringLiteral("合計"), figureText(totals.totalCount()),
                               figureText(totals.totalAmount()), QString(), QString()},
                              true);
            y += kSummaryRowMm;
            summary.drawRules(canvas, tableTop, y);
        });
    }

    // These values hold only until columns() replaces them with styles scaled to the page.
    TextStyle m_figures{Face::Gothic, 8};
    TextStyle m_nameStyle{Face::PGothic, 8, false, 6};
    std::size_t m_firstFigure = 0;
};

} // namespace

// TableDocument is local to this file, so other code gets one through here and sees only the
// PagedDocument interface.
std::unique_ptr<PagedDocument> makeTableDocument(const Report& report)
{
    return std::make_unique<TableDocument>(report);
}

} // namespace tallivo::print
