// The two layouts that list one row per person: the 金種表 and the receipt list.

#include "core/bank_order.h"
#include "print/layouts.h"
#include "ui/toolkit.h"

#include <QColor>

namespace tallivo::print {

QString joinedNames(const ReportRow& row)
{
    QString text;
    for (const std::string& name : row.names) {
        if (name.empty())
            continue;
        if (!text.isEmpty())
            text += QChar(0x3000);
        text += toQString(name);
    }
    return text;
}

QString documentTitle(Layout layout, const Report& report)
{
    QString title = toQString(std::string(layoutTitle(layout)));
    if (!report.title.empty())
        title += QLatin1Char(' ') + toQString(report.title);
    return title + QStringLiteral(" ") + toQString(japaneseDate(report.payDate)) +
           QStringLiteral("支給");
}

namespace {

QString figure(std::int64_t value)
{
    return toQString(groupedNumber(value));
}

// A figure of a person's row: zero is left blank, as the window shows it.
QString rowFigure(std::int64_t value)
{
    return value == 0 ? QString() : figure(value);
}

struct Sum {
    std::int64_t amount = 0;
    long people = 0;
    WideTally tally;
};

constexpr std::size_t kNameColumn = 1;
constexpr qreal kColumnHeaderMm = 7;

// Pages of rows with a heading, the column header, a subtotal per page and
// the end rows on the last page. A layout gives its columns and its cells.
class RowTableDocument : public PagedDocument {
public:
    RowTableDocument(const Report& report, Layout layout) : m_report(report), m_layout(layout) {}

    QString title() const override { return documentTitle(m_layout, m_report); }

    int layOut(const PageCanvas& canvas) override
    {
        m_table.setColumns(columns(), canvas.sizeMm().width());
        m_table.setHeaderPoints(headerPoints());
        const std::vector<Column>& laid = m_table.columns();
        m_nameWidth = laid[kNameColumn].widthMm - 2 * RowTable::kPaddingMm;
        m_bodyMm = canvas.sizeMm().height() - kHeadingMm - kColumnHeaderMm - PageCanvas::kFooterMm;

        std::vector<qreal> heights;
        heights.reserve(m_report.rows().size());
        for (const ReportRow& row : m_report.rows())
            heights.push_back(rowHeight(canvas, row));
        m_table.paginate(heights, m_bodyMm, footRowMm(),
                         endRowCount() * footRowMm() + endBlockMm());
        m_heights = std::move(heights);
        return int(m_table.pages().size());
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const RowTable::Span span = m_table.pages()[std::size_t(index)];
        const int pageCount = int(m_table.pages().size());
        qreal top = drawPageHeading(canvas, toQString(std::string(layoutTitle(m_layout))), m_report,
                                    detail());
        const qreal tableTop = top;
        top += m_table.drawHeader(canvas, top, kColumnHeaderMm);
        m_table.shadeColumns(canvas, top, top + spanHeight(span, index + 1 == pageCount));

        Sum pageSum;
        for (std::size_t i = span.first; i < span.last; ++i) {
            const ReportRow& row = m_report.rows()[i];
            const qreal height = m_heights[i];
            const FittedText name = fitName(canvas, row);
            m_table.drawCells(canvas, top, height, rowCells(row), false, kNameColumn, &name);
            decorateRow(canvas, top, height);
            pageSum.amount += row.amount;
            pageSum.people += 1;
            pageSum.tally.add(row.breakdown);
            top += height;
        }
        if (m_table.subtotals() && span.last > span.first) {
            m_table.drawCells(canvas, top, footRowMm(), sumCells(QStringLiteral("小計"), pageSum),
                              true);
            top += footRowMm();
        }
        if (index + 1 == pageCount) {
            for (const QStringList& cells : endRows()) {
                m_table.drawCells(canvas, top, footRowMm(), cells, true);
                top += footRowMm();
            }
        }
        m_table.drawRules(canvas, tableTop, top);
        if (index + 1 == pageCount)
            drawEndBlock(canvas, top);
        canvas.pageNumber(index, pageCount);
    }

protected:
    static constexpr qreal kHeadingMm = 16;

    virtual std::vector<Column> columns() const = 0;
    virtual TextStyle nameStyle() const = 0;
    virtual qreal headerPoints() const { return 7.5; }
    virtual qreal rowMm() const = 0;
    virtual qreal footRowMm() const = 0;
    virtual QString detail() const = 0;
    virtual QStringList rowCells(const ReportRow& row) const = 0;
    virtual QStringList sumCells(const QString& label, const Sum& sum) const = 0;
    virtual int endRowCount() const = 0;
    virtual std::vector<QStringList> endRows() const = 0;
    virtual void decorateRow(PageCanvas&, qreal /*top*/, qreal /*height*/) const {}
    // What follows the table on the last page.
    virtual qreal endBlockMm() const { return 0; }
    virtual void drawEndBlock(PageCanvas&, qreal /*top*/) const {}

    Sum reportSum() const
    {
        Sum sum;
        sum.tally = m_report.totals();
        sum.amount = m_report.totals().totalAmount();
        sum.people = long(m_report.rows().size());
        return sum;
    }

    const Report& m_report;
    RowTable m_table;

private:
    FittedText fitName(const PageCanvas& canvas, const ReportRow& row) const
    {
        return canvas.fit(joinedNames(row), nameStyle(), m_nameWidth);
    }

    qreal rowHeight(const PageCanvas& canvas, const ReportRow& row) const
    {
        // Most names fit their cell at the full size; only the others are fitted.
        const QString name = joinedNames(row);
        const TextStyle style = nameStyle();
        if (canvas.widthMm(name, canvas.font(style)) <= m_nameWidth)
            return rowMm();
        const FittedText fitted = canvas.fit(name, style, m_nameWidth);
        // A name too long even for a page of its own would be absurd; it still
        // gets every line, on the rows it needs.
        return std::min(std::max(rowMm(), fitted.heightMm() + 1), m_bodyMm / 2);
    }

    qreal spanHeight(const RowTable::Span& span, bool last) const
    {
        qreal height = 0;
        for (std::size_t i = span.first; i < span.last; ++i)
            height += m_heights[i];
        if (m_table.subtotals() && span.last > span.first)
            height += footRowMm();
        if (last)
            height += endRowCount() * footRowMm();
        return height;
    }

    Layout m_layout;
    std::vector<qreal> m_heights;
    qreal m_nameWidth = 0;
    qreal m_bodyMm = 0;
};

// 金種表: each person's notes and coins, the totals, and what to order from
// the bank in bundles, rolls and loose pieces.
class TableDocument final : public RowTableDocument {
public:
    explicit TableDocument(const Report& report) : RowTableDocument(report, Layout::Table) {}

private:
    bool nisenOff(int slot) const { return kDenominations[slot].optional && !m_report.nisenColumn; }

    std::vector<Column> columns() const override
    {
        const TextStyle figures{Face::Gothic, 8};
        std::vector<Column> columns{
            {QStringLiteral("No"), 9, Qt::AlignRight, figures},
            {QStringLiteral("氏名"), 0, Qt::AlignLeft, nameStyle()},
            {QStringLiteral("支給額"), 20, Qt::AlignRight, figures},
        };
        for (int slot = 0; slot < kSlotCount; ++slot) {
            columns.push_back({toQString(std::string(kDenominations[slot].name)), 9.5,
                               Qt::AlignRight, figures, nisenOff(slot)});
        }
        columns.push_back({QStringLiteral("枚数"), 11, Qt::AlignRight, figures});
        return columns;
    }

    TextStyle nameStyle() const override { return {Face::PGothic, 8, false, 6}; }
    qreal rowMm() const override { return 6; }
    qreal footRowMm() const override { return 6; }

    QString detail() const override
    {
        return QStringLiteral("二千円札　%1　　人数　%2名")
            .arg(m_report.nisenColumn ? QStringLiteral("使用する") : QStringLiteral("使用しない"))
            .arg(m_report.rows().size());
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        QStringList cells{QString::number(row.number), QString(), figure(row.amount)};
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            cells << rowFigure(row.breakdown.count(slot));
            pieces += row.breakdown.count(slot);
        }
        cells << rowFigure(pieces);
        return cells;
    }

    QStringList sumCells(const QString& label, const Sum& sum) const override
    {
        QStringList cells{QString(), label, figure(sum.amount)};
        for (int slot = 0; slot < kSlotCount; ++slot)
            cells << (nisenOff(slot) ? QStringLiteral("－") : figure(sum.tally.count(slot)));
        cells << figure(sum.tally.totalCount());
        return cells;
    }

    int endRowCount() const override { return 1; }
    std::vector<QStringList> endRows() const override
    {
        return {sumCells(QStringLiteral("合計"), reportSum())};
    }

    // Below the table: each denomination's count and value, and what to order
    // from the bank (notes in bundles of a hundred, coins in rolls of fifty),
    // with boxes for who made and who checked the list.
    static constexpr qreal kGapMm = 4;
    static constexpr qreal kSummaryRowMm = 5;
    qreal endBlockMm() const override { return kGapMm + (kSlotCount + 3) * kSummaryRowMm; }

    void drawEndBlock(PageCanvas& canvas, qreal top) const override
    {
        top += kGapMm;
        const WideTally& totals = m_report.totals();
        const BankOrder order = m_report.bankOrder ? *m_report.bankOrder : BankOrder(totals);
        RowTable summary;
        const TextStyle figures{Face::Gothic, 9};
        summary.setColumns({{QStringLiteral("金種"), 20, Qt::AlignLeft, {Face::PGothic, 9}},
                            {QStringLiteral("枚数"), 24, Qt::AlignRight, figures},
                            {QStringLiteral("金額"), 36, Qt::AlignRight, figures},
                            {QStringLiteral("帯封・棒金"), 24, Qt::AlignRight, figures},
                            {QStringLiteral("バラ"), 18, Qt::AlignRight, figures}},
                           0);
        const qreal width = 20 + 24 + 36 + 24 + 18;
        const qreal left = canvas.sizeMm().width() - width;
        canvas.translate(QPointF(left, 0), [&] {
            canvas.fittedLine(QRectF(0, top, width, kSummaryRowMm),
                              m_report.bankOrder
                                  ? QStringLiteral("金種別集計（帯封・棒金とバラは銀行に頼む分）")
                                  : QStringLiteral("金種別集計"),
                              {Face::PGothic, 9, true}, Qt::AlignLeft);
            qreal y = top + kSummaryRowMm;
            const qreal tableTop = y;
            y += summary.drawHeader(canvas, y, kSummaryRowMm);
            for (int slot = 0; slot < kSlotCount; ++slot) {
                const Denomination& d = kDenominations[slot];
                const QString unit =
                    d.kind == DenominationKind::Note ? QStringLiteral("札") : QStringLiteral("玉");
                QStringList cells{toQString(std::string(d.name)) + unit};
                if (nisenOff(slot)) {
                    cells << QStringLiteral("使用しない");
                } else {
                    cells << figure(totals.count(slot)) << figure(totals.slotValue(slot))
                          << QStringLiteral("%1%2").arg(figure(order.bundles(slot)),
                                                        d.kind == DenominationKind::Note
                                                            ? QStringLiteral("束")
                                                            : QStringLiteral("本"))
                          << figure(order.loose(slot));
                }
                summary.drawCells(canvas, y, kSummaryRowMm, cells, false);
                y += kSummaryRowMm;
            }
            summary.drawCells(canvas, y, kSummaryRowMm,
                              {QStringLiteral("合計"), figure(totals.totalCount()),
                               figure(totals.totalAmount()), QString(), QString()},
                              true);
            y += kSummaryRowMm;
            summary.drawRules(canvas, tableTop, y);
        });
        drawSignatureBoxes(canvas, QRectF(0, top + kSummaryRowMm, 2 * 22, 22),
                           {QStringLiteral("作成"), QStringLiteral("確認")});
    }
};

// 受領印一覧: a row per person with a box to stamp a 10.5 mm seal into.
class ReceiptDocument final : public RowTableDocument {
public:
    explicit ReceiptDocument(const Report& report) : RowTableDocument(report, Layout::Receipt) {}

private:
    static constexpr qreal kStampBoxMm = 14; // a 10.5 mm seal with room around it
    static constexpr std::size_t kStampColumn = 3;

    std::vector<Column> columns() const override
    {
        const TextStyle figures{Face::Gothic, 10};
        return {
            {QStringLiteral("No"), 12, Qt::AlignRight, figures},
            {QStringLiteral("氏名"), 0, Qt::AlignLeft, nameStyle()},
            {QStringLiteral("支給額"), 32, Qt::AlignRight, figures},
            {QStringLiteral("受領印"), 24, Qt::AlignHCenter, figures},
        };
    }

    TextStyle nameStyle() const override { return {Face::PGothic, 11, false, 7}; }
    qreal headerPoints() const override { return 9; }
    qreal rowMm() const override { return kStampBoxMm + 2; }
    qreal footRowMm() const override { return 8; }

    QString detail() const override
    {
        return QStringLiteral("人数　%1名　　受け取りの際、受領印欄に押印してください。")
            .arg(m_report.rows().size());
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        return {QString::number(row.number), QString(), figure(row.amount), QString()};
    }

    QStringList sumCells(const QString& label, const Sum& sum) const override
    {
        return {QString(), QStringLiteral("%1（%2名）").arg(label).arg(sum.people),
                figure(sum.amount), QString()};
    }

    int endRowCount() const override { return 1; }
    std::vector<QStringList> endRows() const override
    {
        return {sumCells(QStringLiteral("合計"), reportSum())};
    }

    void decorateRow(PageCanvas& canvas, qreal top, qreal height) const override
    {
        const QRectF cell = m_table.cellBox(kStampColumn, top, height);
        const QRectF box(cell.center().x() - kStampBoxMm / 2, top + (height - kStampBoxMm) / 2,
                         kStampBoxMm, kStampBoxMm);
        canvas.frame(box, 0.15, QColor(120, 120, 120));
    }
};

} // namespace

std::unique_ptr<PagedDocument> makeTableDocument(const Report& report)
{
    return std::make_unique<TableDocument>(report);
}

std::unique_ptr<PagedDocument> makeReceiptDocument(const Report& report)
{
    return std::make_unique<ReceiptDocument>(report);
}

} // namespace tallivo::print
