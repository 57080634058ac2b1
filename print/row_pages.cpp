/*
 * Lays out and draws lists with a row per person. layOut() asks the derived layout for its columns
 * and end blocks, turns the report into a flow of pieces and cuts that flow into pages; drawPage()
 * then draws one page from the result. It must therefore run after layOut(), on the same report.
 * Both sides count the same heights: a line that drawPage() adds needs its room reserved in
 * pieceHeight() or paginate(), or the page runs over. The free functions supply texts, sums and
 * end blocks that the layouts share.
 */
#include "print/row_pages.h"

#include "ui/toolkit.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tallivo::print {

// Puts an ideographic space between the names. Empty names are skipped before the separator is
// added, so they leave no leading or doubled space.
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
    // Counts of notes and coins are small and come again on every row.
    constexpr int kKept = 100;
    // Built on the first call and kept, so 0 to 99 are formatted once and later calls copy the
    // ready text.
    static const std::vector<QString> small = [] {
        std::vector<QString> texts;
        for (int i = 0; i < kKept; ++i)
            texts.push_back(toQString(groupedNumber(i)));
        return texts;
    }();
    // The lower bound matters too: a negative value turned into an index would point far outside
    // the table. Such values are formatted below, like those from 100 up.
    if (value >= 0 && value < kKept)
        return small[std::size_t(value)];
    return toQString(groupedNumber(value));
}

QString figureOrBlank(std::int64_t value)
{
    return value == 0 ? QString() : figureText(value);
}

RowSum departmentSum(const Department& department)
{
    return RowSum{department.amount, long(department.rows.size()), department.tally};
}

namespace {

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
    // The limits hold for the whole column, padding and margin included: one very long cell can't
    // push it past maxMm, and empty cells can't shrink it below minMm.
    return std::clamp(widest + RowTable::kPaddingMm + RowTable::kFigureMarginMm, minMm, maxMm);
}

} // namespace

// Cuts the summary's lines into blocks that each repeat the title and column header. The total
// goes under the last one. A summary without lines adds no block, so its total isn't printed
// either.
void summaryBlocks(std::vector<EndBlock>& blocks, std::shared_ptr<const SummaryTable> summary,
                   qreal bodyMm)
{
    constexpr qreal kGapMm = 4;
    constexpr qreal kTitleMm = 6;
    const qreal line = summary->lineMm;
    const std::size_t count = summary->lines.size();
    // A line for the total is set aside in every block, so whichever comes last has room for it.
    // With a body of 200 mm, a header of 6 and lines of 6, (200 - 4 - 6 - 6 - 6) / 6 gives 29
    // lines, and the last block is at most 196 mm high. The minimum of 1 keeps the loop moving
    // when less than one line fits.
    const std::size_t perBlock = std::max<std::size_t>(
        1, std::size_t((bodyMm - kGapMm - kTitleMm - summary->headerMm - line) / line));
    for (std::size_t from = 0; from < count; from += perBlock) {
        const std::size_t to = std::min(count, from + perBlock);
        const bool last = to == count;
        EndBlock block;
        // Must equal what draw uses below, since drawPage() moves down by heightMm and not by what
        // was drawn.
        block.heightMm =
            kGapMm + kTitleMm + summary->headerMm + qreal(to - from + (last ? 1 : 0)) * line;
        // Drawing happens long after this function has returned, so each block holds its own share
        // of the summary and copies of its range.
        block.draw = [summary, from, to, last, line](PageCanvas& canvas, qreal top) {
            const RowTable& table = *summary->table;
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

// Builds the block's texts at once and keeps them in the draw function, so drawing doesn't look at
// the report again. Without payments the table shows zeros; callers that want no block must check
// first.
EndBlock paymentBlock(const Report& report)
{
    constexpr qreal kGapMm = 4;
    constexpr qreal kTitleMm = 6;
    constexpr qreal kLineMm = 5.5;
    const batch::PaymentTally tally = report.payments.value_or(batch::PaymentTally{});
    const TextStyle figures{Face::Gothic, 9};
    auto table = std::make_shared<RowTable>();
    table->setColumns({{QStringLiteral("支払方法"), 52, Qt::AlignLeft, {Face::PGothic, 9}},
                       {QStringLiteral("人数"), 16, Qt::AlignRight, figures},
                       {QStringLiteral("金額"), 30, Qt::AlignRight, figures}},
                      0);
    auto people = [](std::int64_t n) { return figureText(n) + QStringLiteral("名"); };
    const std::vector<QStringList> lines{
        {QStringLiteral("現金（封筒に入れる分）"), people(tally.envelopes), figureText(tally.cash)},
        {QStringLiteral("振込"), people(tally.byTransfer), figureText(tally.transfer)},
        {QStringLiteral("　うち現金と併せて払う人"), people(tally.split), QString()},
        {QStringLiteral("現金なし（封筒なし）"), people(tally.noEnvelope), QString()},
    };
    const QStringList total{QStringLiteral("全員"), people(tally.people),
                            figureText(tally.cash + tally.transfer)};
    EndBlock block;
    // The 2 stands for the header and the total: 4 + 6 + 5.5 × (4 + 2) = 43 mm.
    block.heightMm = kGapMm + kTitleMm + kLineMm * qreal(lines.size() + 2);
    block.draw = [table, lines, total](PageCanvas& canvas, qreal top) {
        top += kGapMm;
        canvas.fittedLine(QRectF(0, top, table->widthMm(), kTitleMm),
                          QStringLiteral("支払方法の内訳"), {Face::PGothic, 9, true},
                          Qt::AlignLeft);
        top += kTitleMm;
        const qreal tableTop = top;
        top += table->drawHeader(canvas, top, kLineMm);
        for (const QStringList& line : lines) {
            table->drawCells(canvas, top, kLineMm, line, false);
            top += kLineMm;
        }
        table->drawCells(canvas, top, kLineMm, total, true);
        top += kLineMm;
        table->drawRules(canvas, tableTop, top);
    };
    return block;
}

QString noEnvelopeNote(const Report& report)
{
    // Empty also when the count is zero, so a caller can append the note without a check.
    if (!report.payments || report.payments->noEnvelope == 0)
        return {};
    return QStringLiteral("（ほかに現金なしで封筒のない人 %1名）")
        .arg(figureText(report.payments->noEnvelope));
}

// The order of steps matters. columns() sets m_places, which the name's width needs; row heights
// need that width and m_bodyMm; endBlocks() may use departments() and bodyMm(), so it comes after
// both are set.
int RowTableDocument::layOut(const PageCanvas& canvas)
{
    const qreal width = canvas.sizeMm().width();
    m_table.setColumns(columns(canvas, width), width);
    m_table.setHeaderPoints(headerPoints());
    // The name column is asked for with width 0, so its real width is read back from the table
    // once setColumns() has run.
    m_nameWidth = m_table.columns()[m_places.name].widthMm - RowTable::kPaddingMm * 2;
    m_bodyMm = canvas.sizeMm().height() - kPageHeadingMm - PageCanvas::kFooterMm;

    m_order = m_report.printOrder();
    // An empty list stands for an ungrouped report from here on, in the pieces as in
    // pageDepartment().
    m_departments = m_report.grouped() ? m_report.departments() : std::vector<Department>{};
    m_heights.assign(m_report.rows().size(), rowMm());
    // Heights are stored by the row's place in rows(), not by print order; a Row piece's index is
    // the same number.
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
            // Only a department's first row asks for a new page, and the first department doesn't,
            // as it opens the document anyway.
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
        // The subtotals now take room, both below the rows and in the height of the Total piece,
        // so page breaks can move and the flow is cut again.
        paginate();
    }
    // Needs the final page starts, so it can't run before the last paginate().
    carryOver();
    return int(m_starts.size());
}

void RowTableDocument::drawPage(PageCanvas& canvas, int index) const
{
    const std::size_t page = std::size_t(index);
    const std::size_t first = m_starts[page];
    // One past the page's last piece; the final page runs to the end of the flow.
    const std::size_t last = page + 1 < m_starts.size() ? m_starts[page + 1] : m_pieces.size();
    const int pageCount = int(m_starts.size());
    qreal top = drawPageHeading(canvas, toQString(std::string(layoutTitle(m_layout))), m_report,
                                detail(pageDepartment(first, last)));

    // End pieces come after the whole table, so a page that starts with one has no table to draw,
    // only the heading and the blocks.
    if (m_pieces[first].kind != Piece::End) {
        const bool carriedIn = carries() && page > 0;
        bool hasTotal = false;
        // The height is added up beforehand because the shading is drawn before the cells. Where
        // the totals are on the page, pieceHeight() already counts the subtotal, so it is added
        // only without them. Twenty rows of 11.8 mm and a 7 mm subtotal make 243 mm.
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
        // Collects this page's rows only. Department pieces are left out, or their people would
        // count twice.
        RowSum pageSum;
        for (std::size_t p = first; p < last && m_pieces[p].kind != Piece::End; ++p) {
            const Piece& piece = m_pieces[p];
            if (piece.kind == Piece::Row) {
                const ReportRow& row = m_report.rows()[piece.index];
                const qreal height = m_heights[piece.index];
                // rowCells() leaves the name's cell empty, and the fitted name is handed over
                // separately to be drawn there.
                const FittedText name = fitName(canvas, row);
                m_table.drawCells(canvas, top, height, rowCells(row), false, m_places.name, &name);
                pageSum.add(row);
                top += height;
            } else if (piece.kind == Piece::Department) {
                const Department& department = m_departments[piece.index];
                m_table.drawCells(canvas, top, footRowMm(),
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
        // The foot of a page that the totals don't close: its subtotal, then the sum carried on.
        // m_carried[page + 1] includes this page's rows, and the next page shows the same entry at
        // its top.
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
        // The rules come last, when the table's bottom edge is known.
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

// Takes the report's own totals instead of adding up rows; each row counts as one person.
RowSum RowTableDocument::reportSum() const
{
    RowSum sum;
    sum.tally = m_report.totals();
    sum.amount = m_report.totals().totalAmount();
    sum.people = long(m_report.rows().size());
    return sum;
}

// Records where each column lands while adding it, so it must run before identityCells(),
// labelCells() or anything else that reads m_places. With both optional columns the places are id
// 1, name 2 and group 3; without ids the name is at 1 and the group at 2.
void RowTableDocument::identityColumns(std::vector<Column>& columns, const PageCanvas& canvas,
                                       qreal noMm, const TextStyle& figures)
{
    // Layout can run more than once, so places from an earlier run are cleared first.
    m_places = ColumnPlaces{};
    columns.push_back({QStringLiteral("No"), noMm, Qt::AlignRight, figures});
    if (m_report.hasIds()) {
        m_places.id = columns.size();
        const qreal width = fittingWidth(
            canvas, m_report.rows(),
            [](const ReportRow& row) -> const std::string& { return row.id; }, figures, 12, 26);
        columns.push_back({QStringLiteral("社員番号"), width, Qt::AlignLeft, figures});
    }
    m_places.name = columns.size();
    columns.push_back({QStringLiteral("氏名"), 0, Qt::AlignLeft, nameStyle()});
    if (m_report.hasGroups()) {
        m_places.group = columns.size();
        TextStyle style = nameStyle();
        style.minPoints = 0;
        const qreal width = fittingWidth(
            canvas, m_report.rows(),
            [](const ReportRow& row) -> const std::string& { return row.group; }, style, 14, 30);
        columns.push_back({QStringLiteral("所属"), width, Qt::AlignLeft, style});
    }
}

// Must give cells in the order identityColumns() adds columns. The name's cell stays empty but
// present, or the figures after it would shift one column left.
QStringList RowTableDocument::identityCells(const ReportRow& row) const
{
    QStringList cells{QString::number(row.number)};
    if (m_places.id != SIZE_MAX)
        cells << toQString(row.id);
    cells << QString();
    if (m_places.group != SIZE_MAX)
        cells << toQString(row.group);
    return cells;
}

// Gives as many cells as identityCells(), so the sums that follow stand under the same columns as
// the rows' figures.
QStringList RowTableDocument::labelCells(const QString& label) const
{
    QStringList cells{QString()};
    if (m_places.id != SIZE_MAX)
        cells << QString();
    cells << label;
    if (m_places.group != SIZE_MAX)
        cells << QString();
    return cells;
}

qreal RowTableDocument::pieceHeight(std::size_t p) const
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

// Fills m_starts with the index of the first piece on each page. The result depends on m_multiPage
// through the piece heights and the room left, so it has to be repeated when that flag changes.
void RowTableDocument::paginate()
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
    // Gives the room on a page if piece p is the last on it. With a 6 mm header, a 7 mm foot,
    // several pages and nothing carried, a row leaves m_bodyMm - 13, since a subtotal must follow.
    // The Total piece leaves m_bodyMm - 6, because its own height of 14 already holds the
    // subtotal.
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

// Pages that hold only end blocks don't count, so a table that fits one page gets no subtotal just
// because its summary runs on.
std::size_t RowTableDocument::tablePageCount() const
{
    std::size_t pages = 0;
    for (std::size_t start : m_starts)
        pages += m_pieces[start].kind != Piece::End ? 1 : 0;
    return pages;
}

// Entry n holds the sum of the rows before page n, and one extra entry holds them all. Pages with
// amounts of 100, 200 and 50 give 0, 100, 300 and 350. The extra entry lets drawPage() read page +
// 1 without a bounds check.
void RowTableDocument::carryOver()
{
    m_carried.assign(m_starts.size() + 1, RowSum{});
    RowSum running;
    for (std::size_t page = 0; page < m_starts.size(); ++page) {
        m_carried[page] = running;
        const std::size_t last = page + 1 < m_starts.size() ? m_starts[page + 1] : m_pieces.size();
        for (std::size_t p = m_starts[page]; p < last; ++p) {
            if (m_pieces[p].kind == Piece::Row)
                running.add(m_report.rows()[m_pieces[p].index]);
        }
    }
    m_carried.back() = running;
}

// The first row's group speaks for the page, as each department starts a new one. A page without
// rows gives an empty text.
QString RowTableDocument::pageDepartment(std::size_t first, std::size_t last) const
{
    if (!m_report.pagePerDepartment || m_departments.empty())
        return QString();
    for (std::size_t p = first; p < last; ++p) {
        if (m_pieces[p].kind == Piece::Row)
            return departmentName(m_report.rows()[m_pieces[p].index].group);
    }
    return QString();
}

// Uses the style and width that rowHeight() measures with, so the name drawn matches the height
// reserved for it.
FittedText RowTableDocument::fitName(const PageCanvas& canvas, const ReportRow& row) const
{
    return canvas.fit(joinedNames(row), nameStyle(), m_nameWidth);
}

qreal RowTableDocument::rowHeight(const PageCanvas& canvas, const ReportRow& row) const
{
    // Most names fit their cell at the full size; only the others are fitted.
    const QString name = joinedNames(row);
    const TextStyle style = nameStyle();
    if (canvas.widthMm(name, canvas.font(style)) <= m_nameWidth)
        return rowMm();
    // The row grows to the fitted text plus 1 mm: at a row height of 11.8, text of 10 mm changes
    // nothing and text of 14 mm makes it 15. Half the body is the upper limit.
    const FittedText fitted = canvas.fit(name, style, m_nameWidth);
    // A name too long even for a page of its own would be absurd; it still
    // gets every line, on the rows it needs.
    return std::min(std::max(rowMm(), fitted.heightMm() + 1), m_bodyMm / 2);
}

} // namespace tallivo::print
