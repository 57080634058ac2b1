// The two layouts that list one row per person: the 金種表 and the receipt list.

#include "core/bank_order.h"
#include "print/layouts.h"
#include "ui/toolkit.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <memory>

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

QString departmentName(const std::string& group)
{
    return group.empty() ? QStringLiteral("所属なし") : toQString(group);
}

QString documentTitle(Layout layout, const Report& report)
{
    QString title = toQString(std::string(layoutTitle(layout)));
    if (const std::string headline = report.headline(); !headline.empty())
        title += QLatin1Char(' ') + toQString(headline);
    return title + QStringLiteral(" ") + toQString(japaneseDate(report.payDate)) +
           QStringLiteral("支給");
}

QString figureText(std::int64_t value)
{
    return toQString(groupedNumber(value));
}

namespace {

QString figure(std::int64_t value)
{
    return figureText(value);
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

    void add(const ReportRow& row)
    {
        amount += row.amount;
        people += 1;
        tally.add(row.breakdown);
    }
};

Sum departmentSum(const Department& department)
{
    return Sum{department.amount, long(department.rows.size()), department.tally};
}

// Where the optional columns stand in a layout's row of cells.
struct ColumnPlaces {
    std::size_t id = SIZE_MAX;
    std::size_t name = 0;
    std::size_t group = SIZE_MAX;
};

// The widest of some texts at a style, within limits, for a column that
// fits what it holds.
template <typename Text>
qreal fittingWidth(const PageCanvas& canvas, const std::vector<ReportRow>& rows, Text text,
                   const TextStyle& style, qreal minMm, qreal maxMm)
{
    const QFont font = canvas.font(style);
    qreal widest = 0;
    for (const ReportRow& row : rows) {
        const std::string& cell = text(row);
        if (!cell.empty())
            widest = std::max(widest, canvas.widthMm(toQString(cell), font));
    }
    return std::clamp(widest + RowTable::kPaddingMm + RowTable::kFigureMarginMm, minMm, maxMm);
}

constexpr qreal kMinNameMm = 28;

// A summary table after the totals (所属別集計): a line per department and
// the totals, in parts of at most a page each.
struct SummaryTable {
    std::shared_ptr<RowTable> table;
    std::vector<QStringList> lines;
    QStringList total;
    qreal lineMm = 6;
    qreal headerMm = 7;
    TextStyle titleStyle{Face::PGothic, 9, true};
};

template <typename Block>
void summaryBlocks(std::vector<Block>& blocks, std::shared_ptr<const SummaryTable> summary,
                   qreal bodyMm)
{
    constexpr qreal kGapMm = 4;
    constexpr qreal kTitleMm = 6;
    const qreal line = summary->lineMm;
    const std::size_t count = summary->lines.size();
    const std::size_t perBlock = std::max<std::size_t>(
        1, std::size_t((bodyMm - kGapMm - kTitleMm - summary->headerMm - line) / line));
    for (std::size_t from = 0; from < count; from += perBlock) {
        const std::size_t to = std::min(count, from + perBlock);
        const bool last = to == count;
        Block block;
        block.heightMm =
            kGapMm + kTitleMm + summary->headerMm + qreal(to - from + (last ? 1 : 0)) * line;
        block.draw = [summary, from, to, last](PageCanvas& canvas, qreal top) {
            const RowTable& table = *summary->table;
            const qreal line = summary->lineMm;
            top += kGapMm;
            canvas.fittedLine(QRectF(0, top, table.widthMm(), kTitleMm),
                              from == 0 ? QStringLiteral("所属別集計")
                                        : QStringLiteral("所属別集計（続き）"),
                              summary->titleStyle, Qt::AlignLeft);
            top += kTitleMm;
            const qreal tableTop = top;
            top += table.drawHeader(canvas, top, summary->headerMm);
            for (std::size_t g = from; g < to; ++g) {
                table.drawCells(canvas, top, line, summary->lines[g], false);
                top += line;
            }
            if (last) {
                table.drawCells(canvas, top, line, summary->total, true);
                top += line;
            }
            table.drawRules(canvas, tableTop, top);
        };
        blocks.push_back(std::move(block));
    }
}


// Pages of rows with a heading, the column header, a subtotal per page (and
// per department when grouped), the totals, and what follows them on the
// last page. A layout gives its columns, its cells and its end.
//
// The pages are a flow of pieces (rows, department subtotals, the totals,
// the end's blocks) cut into pages: the totals never stand alone, they take
// the last rows with them, and so does the end the totals.
class RowTableDocument : public PagedDocument {
public:
    RowTableDocument(const Report& report, Layout layout) : m_report(report), m_layout(layout) {}

    QString title() const override { return documentTitle(m_layout, m_report); }

    int layOut(const PageCanvas& canvas) override
    {
        const qreal width = canvas.sizeMm().width();
        m_table.setColumns(columns(canvas, width), width);
        m_table.setHeaderPoints(headerPoints());
        m_nameWidth = m_table.columns()[m_places.name].widthMm - RowTable::kPaddingMm * 2;
        m_bodyMm = canvas.sizeMm().height() - kPageHeadingMm - PageCanvas::kFooterMm;

        m_order = m_report.printOrder();
        m_departments =
            m_report.grouped() ? m_report.departments() : std::vector<Department>{};
        m_heights.assign(m_report.rows().size(), rowMm());
        for (std::size_t i = 0; i < m_report.rows().size(); ++i)
            m_heights[i] = rowHeight(canvas, m_report.rows()[i]);

        m_pieces.clear();
        auto addRows = [&](const std::vector<std::size_t>& rows, bool newPage) {
            for (std::size_t k = 0; k < rows.size(); ++k)
                m_pieces.push_back({Piece::Row, rows[k], newPage && k == 0});
        };
        if (m_departments.empty()) {
            addRows(m_order, false);
        } else {
            for (std::size_t g = 0; g < m_departments.size(); ++g) {
                addRows(m_departments[g].rows, m_report.pagePerDepartment && g > 0);
                m_pieces.push_back({Piece::Department, g, false});
            }
        }
        m_pieces.push_back({Piece::Total, 0, false});
        m_ends = endBlocks();
        for (std::size_t e = 0; e < m_ends.size(); ++e)
            m_pieces.push_back({Piece::End, e, false});

        // Subtotals only when the table runs over more than one page, which
        // is known once it is cut into pages.
        m_multiPage = false;
        paginate();
        if (tablePageCount() > 1) {
            m_multiPage = true;
            paginate();
        }
        carryOver();
        return int(m_starts.size());
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const std::size_t page = std::size_t(index);
        const std::size_t first = m_starts[page];
        const std::size_t last = page + 1 < m_starts.size() ? m_starts[page + 1] : m_pieces.size();
        const int pageCount = int(m_starts.size());
        qreal top = drawPageHeading(canvas, toQString(std::string(layoutTitle(m_layout))),
                                    m_report, detail(pageDepartment(first, last)));

        if (m_pieces[first].kind != Piece::End) {
            const bool carriedIn = carries() && page > 0;
            bool hasTotal = false;
            qreal tableHeight = carriedIn ? footRowMm() : 0;
            for (std::size_t p = first; p < last && m_pieces[p].kind != Piece::End; ++p) {
                tableHeight += pieceHeight(p);
                hasTotal = hasTotal || m_pieces[p].kind == Piece::Total;
            }
            tableHeight += (m_multiPage && !hasTotal ? footRowMm() : 0) +
                           (carries() && !hasTotal ? footRowMm() : 0);

            const qreal tableTop = top;
            top += m_table.drawHeader(canvas, top, columnHeaderMm());
            m_table.shadeColumns(canvas, top, top + tableHeight);
            if (carriedIn) {
                m_table.drawCells(canvas, top, footRowMm(),
                                  sumCells(QStringLiteral("前頁より繰越"), m_carried[page]), true);
                top += footRowMm();
            }
            Sum pageSum;
            for (std::size_t p = first; p < last && m_pieces[p].kind != Piece::End; ++p) {
                const Piece& piece = m_pieces[p];
                if (piece.kind == Piece::Row) {
                    const ReportRow& row = m_report.rows()[piece.index];
                    const qreal height = m_heights[piece.index];
                    const FittedText name = fitName(canvas, row);
                    m_table.drawCells(canvas, top, height, rowCells(row), false, m_places.name,
                                      &name);
                    pageSum.add(row);
                    top += height;
                } else if (piece.kind == Piece::Department) {
                    const Department& department = m_departments[piece.index];
                    m_table.drawCells(
                        canvas, top, footRowMm(),
                        sumCells(departmentName(department.name) + QStringLiteral(" 計"),
                                 departmentSum(department)),
                        true);
                    top += footRowMm();
                } else { // the totals, after the page's subtotal
                    if (m_multiPage) {
                        m_table.drawCells(canvas, top, footRowMm(),
                                          sumCells(QStringLiteral("小計"), pageSum), true);
                        top += footRowMm();
                    }
                    m_table.drawCells(canvas, top, footRowMm(),
                                      sumCells(QStringLiteral("合計"), reportSum()), true);
                    top += footRowMm();
                }
            }
            if (!hasTotal) {
                if (m_multiPage) {
                    m_table.drawCells(canvas, top, footRowMm(),
                                      sumCells(QStringLiteral("小計"), pageSum), true);
                    top += footRowMm();
                }
                if (carries()) {
                    m_table.drawCells(canvas, top, footRowMm(),
                                      sumCells(QStringLiteral("次頁へ繰越"), m_carried[page + 1]),
                                      true);
                    top += footRowMm();
                }
            }
            m_table.drawRules(canvas, tableTop, top);
        }
        for (std::size_t p = first; p < last; ++p) {
            if (m_pieces[p].kind == Piece::End) {
                const EndBlock& end = m_ends[m_pieces[p].index];
                end.draw(canvas, top);
                top += end.heightMm;
            }
        }
        canvas.pageNumber(index, pageCount);
    }

protected:
    // What follows the totals: blocks kept whole, on the page of the totals
    // with as many of the last rows as it takes, unless they are too many
    // for one page.
    struct EndBlock {
        qreal heightMm = 0;
        std::function<void(PageCanvas&, qreal top)> draw;
    };

    virtual std::vector<Column> columns(const PageCanvas& canvas, qreal widthMm) = 0;
    virtual TextStyle nameStyle() const = 0;
    virtual qreal headerPoints() const { return 7.5; }
    virtual qreal columnHeaderMm() const { return 7; }
    virtual qreal rowMm() const = 0;
    virtual qreal footRowMm() const = 0;
    virtual bool carries() const { return false; }
    virtual QString detail(const QString& department) const = 0;
    virtual QStringList rowCells(const ReportRow& row) const = 0;
    virtual QStringList sumCells(const QString& label, const Sum& sum) const = 0;
    virtual std::vector<EndBlock> endBlocks() const = 0;

    Sum reportSum() const
    {
        Sum sum;
        sum.tally = m_report.totals();
        sum.amount = m_report.totals().totalAmount();
        sum.people = long(m_report.rows().size());
        return sum;
    }

    // The columns every row layout starts with: No, 社員番号 when the rows
    // have one, 氏名; and 所属 after it when they have one.
    void identityColumns(std::vector<Column>& columns, const PageCanvas& canvas, qreal noMm,
                         const TextStyle& figures)
    {
        m_places = ColumnPlaces{};
        columns.push_back({QStringLiteral("No"), noMm, Qt::AlignRight, figures});
        if (m_report.hasIds()) {
            m_places.id = columns.size();
            const qreal width = fittingWidth(
                canvas, m_report.rows(), [](const ReportRow& row) -> const std::string& {
                    return row.id;
                },
                figures, 12, 26);
            columns.push_back({QStringLiteral("社員番号"), width, Qt::AlignLeft, figures});
        }
        m_places.name = columns.size();
        columns.push_back({QStringLiteral("氏名"), 0, Qt::AlignLeft, nameStyle()});
        if (m_report.hasGroups()) {
            m_places.group = columns.size();
            TextStyle style = nameStyle();
            style.minPoints = 0;
            const qreal width = fittingWidth(
                canvas, m_report.rows(), [](const ReportRow& row) -> const std::string& {
                    return row.group;
                },
                style, 14, 30);
            columns.push_back({QStringLiteral("所属"), width, Qt::AlignLeft, style});
        }
    }

    // A row's cells up to its figures: No, 社員番号, the name (drawn apart),
    // 所属.
    QStringList identityCells(const ReportRow& row) const
    {
        QStringList cells{QString::number(row.number)};
        if (m_places.id != SIZE_MAX)
            cells << toQString(row.id);
        cells << QString();
        if (m_places.group != SIZE_MAX)
            cells << toQString(row.group);
        return cells;
    }
    // The same for a line of sums: the label in the name's column.
    QStringList labelCells(const QString& label) const
    {
        QStringList cells{QString()};
        if (m_places.id != SIZE_MAX)
            cells << QString();
        cells << label;
        if (m_places.group != SIZE_MAX)
            cells << QString();
        return cells;
    }

    qreal bodyMm() const { return m_bodyMm; }
    const std::vector<Department>& departments() const { return m_departments; }

    const Report& m_report;
    RowTable m_table;
    ColumnPlaces m_places;

private:
    struct Piece {
        enum Kind { Row, Department, Total, End } kind = Row;
        std::size_t index = 0;
        bool startsPage = false;
    };

    qreal pieceHeight(std::size_t p) const
    {
        const Piece& piece = m_pieces[p];
        switch (piece.kind) {
        case Piece::Row:
            return m_heights[piece.index];
        case Piece::Department:
            return footRowMm();
        case Piece::Total:
            // The page's subtotal stands above the totals.
            return footRowMm() * (m_multiPage ? 2 : 1);
        case Piece::End:
            return m_ends[piece.index].heightMm;
        }
        return 0;
    }

    void paginate()
    {
        std::vector<FlowPiece> flow;
        flow.reserve(m_pieces.size());
        for (std::size_t p = 0; p < m_pieces.size(); ++p) {
            const Piece& piece = m_pieces[p];
            // A department's subtotal stays with its last row, the totals
            // with those, and the end with the totals, as far as a page
            // holds them.
            const bool keep = piece.kind != Piece::Row;
            flow.push_back({pieceHeight(p), keep, piece.startsPage});
        }
        // The last page has two rows at least: one alone would be its own
        // subtotal.
        for (std::size_t p = m_pieces.size(); p-- > 0;) {
            if (m_pieces[p].kind == Piece::Row) {
                flow[p].keepWithPrevious = !flow[p].startsPage;
                break;
            }
        }
        const qreal foot = footRowMm();
        m_starts = paginateFlow(flow, [&](std::size_t page, std::size_t first, std::size_t p) {
            const Piece::Kind kind = m_pieces[p].kind;
            if (m_pieces[first].kind == Piece::End)
                return m_bodyMm; // a page of the end alone
            // The column header and the running total brought forward above
            // the rows; the page's subtotal and the total carried on below.
            qreal kept = columnHeaderMm() + (carries() && page > 0 ? foot : 0);
            if (kind == Piece::Row || kind == Piece::Department)
                kept += (m_multiPage ? foot : 0) + (carries() ? foot : 0);
            return m_bodyMm - kept;
        });
    }

    std::size_t tablePageCount() const
    {
        std::size_t pages = 0;
        for (std::size_t start : m_starts)
            pages += m_pieces[start].kind != Piece::End ? 1 : 0;
        return pages;
    }

    // The rows' running total at the top of each page.
    void carryOver()
    {
        m_carried.assign(m_starts.size() + 1, Sum{});
        Sum running;
        for (std::size_t page = 0; page < m_starts.size(); ++page) {
            m_carried[page] = running;
            const std::size_t last =
                page + 1 < m_starts.size() ? m_starts[page + 1] : m_pieces.size();
            for (std::size_t p = m_starts[page]; p < last; ++p) {
                if (m_pieces[p].kind == Piece::Row)
                    running.add(m_report.rows()[m_pieces[p].index]);
            }
        }
        m_carried.back() = running;
    }

    // The department a page of a page-per-department list is for.
    QString pageDepartment(std::size_t first, std::size_t last) const
    {
        if (!m_report.pagePerDepartment || m_departments.empty())
            return QString();
        for (std::size_t p = first; p < last; ++p) {
            if (m_pieces[p].kind == Piece::Row)
                return departmentName(m_report.rows()[m_pieces[p].index].group);
        }
        return QString();
    }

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

    Layout m_layout;
    std::vector<std::size_t> m_order;
    std::vector<Department> m_departments;
    std::vector<qreal> m_heights;
    std::vector<Piece> m_pieces;
    std::vector<EndBlock> m_ends;
    std::vector<std::size_t> m_starts;
    std::vector<Sum> m_carried;
    bool m_multiPage = false;
    qreal m_nameWidth = 0;
    qreal m_bodyMm = 0;
};

// The figure columns' share of a wide page: the name takes what it needs and
// at most a fifth of the width, the figures the rest, in a larger face.
struct FigureScale {
    qreal widths = 1;
    qreal points = 8;
};

FigureScale figureScale(qreal widthMm, qreal fixedMm, qreal figuresMm, qreal basePoints)
{
    const qreal nameCap = std::max(52.0, widthMm * 0.2);
    const qreal room = widthMm - fixedMm;
    FigureScale scale;
    if (room - figuresMm > nameCap)
        scale.widths = (room - nameCap) / figuresMm;
    else if (room - figuresMm < kMinNameMm)
        scale.widths = std::max(0.6, (room - kMinNameMm) / figuresMm);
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

    bool nisenOff(int slot) const
    {
        return kDenominations[slot].optional && !m_report.includeNisen();
    }

    std::vector<Column> columns(const PageCanvas& canvas, qreal widthMm) override
    {
        const TextStyle base{Face::Gothic, 8};
        std::vector<Column> columns;
        identityColumns(columns, canvas, 9, base);
        qreal fixed = 0;
        for (const Column& column : columns)
            fixed += column.widthMm;
        const qreal figuresMm = kAmountMm + kSlotCount * kCountMm + kPiecesMm;
        const FigureScale scale = figureScale(widthMm, fixed, figuresMm, base.points);
        m_figures = TextStyle{Face::Gothic, scale.points};
        m_nameStyle = TextStyle{Face::PGothic, scale.points, false, 6};
        columns[m_places.name].style = m_nameStyle;
        if (m_places.group != SIZE_MAX)
            columns[m_places.group].style.points = scale.points;
        m_firstFigure = columns.size();
        columns.push_back({QStringLiteral("支給額"), kAmountMm * scale.widths, Qt::AlignRight,
                           m_figures});
        for (int slot = 0; slot < kSlotCount; ++slot) {
            columns.push_back({toQString(std::string(kDenominations[slot].name)),
                               kCountMm * scale.widths, Qt::AlignRight, m_figures,
                               nisenOff(slot)});
        }
        columns.push_back(
            {QStringLiteral("枚数"), kPiecesMm * scale.widths, Qt::AlignRight, m_figures});
        return columns;
    }

    TextStyle nameStyle() const override { return m_nameStyle; }
    qreal rowMm() const override { return 6; }
    qreal footRowMm() const override { return 6; }
    bool carries() const override { return m_report.carriedTotals; }

    QString detail(const QString& department) const override
    {
        QString text = QStringLiteral("二千円札　%1　　人数　%2名")
                           .arg(m_report.includeNisen() ? QStringLiteral("使用する")
                                                        : QStringLiteral("使用しない"))
                           .arg(m_report.rows().size());
        if (!department.isEmpty())
            text += QStringLiteral("　　所属　") + department;
        return text;
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        QStringList cells = identityCells(row);
        cells << figure(row.amount);
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            cells << rowFigure(row.breakdown.count(slot));
            pieces += row.breakdown.count(slot);
        }
        cells << rowFigure(pieces);
        return cells;
    }

    QStringList figureCells(const Sum& sum) const
    {
        QStringList cells{figure(sum.amount)};
        for (int slot = 0; slot < kSlotCount; ++slot)
            cells << (nisenOff(slot) ? QStringLiteral("－") : figure(sum.tally.count(slot)));
        cells << figure(sum.tally.totalCount());
        return cells;
    }

    QStringList sumCells(const QString& label, const Sum& sum) const override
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
        for (std::size_t c = m_firstFigure; c < laid.size(); ++c)
            columns.push_back(laid[c]);
        auto summary = std::make_shared<SummaryTable>();
        summary->table = std::make_shared<RowTable>();
        summary->table->setColumns(std::move(columns), m_table.widthMm());
        summary->lineMm = footRowMm();
        for (const Department& department : departments())
            summary->lines.push_back(QStringList{departmentName(department.name),
                                                 figure(qint64(department.rows.size()))} +
                                     figureCells(departmentSum(department)));
        const Sum sum = reportSum();
        summary->total = QStringList{QStringLiteral("合計"), figure(sum.people)} + figureCells(sum);
        summaryBlocks(blocks, std::shared_ptr<const SummaryTable>(summary), bodyMm());
    }

    // Each denomination's count and value, and what to order from the bank
    // (notes in bundles of a hundred, coins in rolls of fifty).
    static constexpr qreal kGapMm = 4;
    static constexpr qreal kSummaryRowMm = 5;
    static constexpr qreal kSummaryWidths[] = {18, 20, 30, 20, 16};

    EndBlock kinshuSummary() const
    {
        qreal width = 0;
        for (qreal w : kSummaryWidths)
            width += w;
        return {kGapMm + (kSlotCount + 3) * kSummaryRowMm, [this, width](PageCanvas& canvas, qreal top) {
                    drawKinshuSummary(canvas, QPointF(0, top + kGapMm), width);
                }};
    }

    void drawKinshuSummary(PageCanvas& canvas, QPointF at, qreal width) const
    {
        const WideTally& totals = m_report.totals();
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
        canvas.translate(at, [&] {
            canvas.fittedLine(QRectF(0, 0, width, kSummaryRowMm),
                              m_report.bankOrder
                                  ? QStringLiteral("金種別集計（帯封・棒金とバラは銀行に頼む分）")
                                  : QStringLiteral("金種別集計"),
                              {Face::PGothic, 9, true}, Qt::AlignLeft);
            qreal y = kSummaryRowMm;
            const qreal tableTop = y;
            y += summary.drawHeader(canvas, y, kSummaryRowMm);
            for (int slot = 0; slot < kSlotCount; ++slot) {
                const Denomination& d = kDenominations[slot];
                const bool note = d.kind == DenominationKind::Note;
                QStringList cells{toQString(std::string(d.name)) +
                                  (note ? QStringLiteral("札") : QStringLiteral("玉"))};
                if (nisenOff(slot)) {
                    cells << QStringLiteral("使用しない");
                } else {
                    // No bundle, or nothing loose, is a blank: the bank
                    // reads what to hand over, not a list of zeros.
                    const std::int64_t bundles = order.bundles(slot);
                    cells << figure(totals.count(slot)) << figure(totals.slotValue(slot))
                          << (bundles == 0 ? QString()
                                           : figure(bundles) + (note ? QStringLiteral("束")
                                                                     : QStringLiteral("本")))
                          << rowFigure(order.loose(slot));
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
    }

    TextStyle m_figures{Face::Gothic, 8};
    TextStyle m_nameStyle{Face::PGothic, 8, false, 6};
    std::size_t m_firstFigure = 0;
};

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
        columns.push_back({QStringLiteral("支給額"), 28, Qt::AlignRight, figures});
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
        QString text = QStringLiteral("人数　%1名　　受け取りの際、受領日を書き、受領印欄に押印して"
                                      "ください。")
                           .arg(m_report.rows().size());
        if (!department.isEmpty())
            text = QStringLiteral("所属　") + department + QStringLiteral("　　") + text;
        return text;
    }

    QStringList rowCells(const ReportRow& row) const override
    {
        return identityCells(row) << figure(row.amount)
                                  << QStringLiteral("月　　日") << QString() << QString();
    }

    QStringList sumCells(const QString& label, const Sum& sum) const override
    {
        return labelCells(QStringLiteral("%1（%2名）").arg(label).arg(sum.people))
               << figure(sum.amount) << QString() << QString() << QString();
    }

    std::vector<EndBlock> endBlocks() const override
    {
        std::vector<EndBlock> blocks;
        if (!departments().empty())
            departmentSummary(blocks);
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
                                      figure(qint64(department.rows.size())),
                                      figure(department.amount)});
        const Sum sum = reportSum();
        summary->total = {QStringLiteral("合計"), figure(sum.people), figure(sum.amount)};
        summaryBlocks(blocks, std::shared_ptr<const SummaryTable>(summary), bodyMm());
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
