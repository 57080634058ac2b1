#pragma once

// What the layouts that list a row per person (the 金種表, the receipt list)
// share: pages of rows with a heading, the column header, a subtotal per page
// (and per department when grouped), the totals, and what follows them on
// the last page. A layout gives its columns, its cells and its end.

#include "print/layouts.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tallivo::print {

// A figure of a person's row: zero is left blank, as the window shows it.
QString figureOrBlank(std::int64_t value);

// The sums of some rows: a page's, a department's, all of them.
struct RowSum {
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

RowSum departmentSum(const Department& department);

// Where the optional columns stand in a layout's row of cells.
struct ColumnPlaces {
    std::size_t id = SIZE_MAX;
    std::size_t name = 0;
    std::size_t group = SIZE_MAX;
};

// What follows the totals: blocks kept whole, on the page of the totals
// with as many of the last rows as it takes, unless they are too many for
// one page.
struct EndBlock {
    qreal heightMm = 0;
    std::function<void(PageCanvas&, qreal top)> draw;
};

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

// Adds the summary's blocks to the end of a document, in parts of at most
// `bodyMm` each.
void summaryBlocks(std::vector<EndBlock>& blocks, std::shared_ptr<const SummaryTable> summary,
                   qreal bodyMm);

// 支払方法の内訳: how many are paid in cash and by transfer, with their
// sums, and those without an envelope, after the totals of a list whose
// report has payments.
EndBlock paymentBlock(const Report& report);
// "（ほかに振込のみで封筒なし 5名）" after a page's head count; empty without payments.
QString noEnvelopeNote(const Report& report);

// The pages are a flow of pieces (rows, department subtotals, the totals,
// the end's blocks) cut into pages: the totals never stand alone, they take
// the last rows with them, and so does the end the totals.
class RowTableDocument : public PagedDocument {
public:
    RowTableDocument(const Report& report, Layout layout) : m_report(report), m_layout(layout) {}

    QString title() const override { return documentTitle(m_layout, m_report); }

    int layOut(const PageCanvas& canvas) override;
    void drawPage(PageCanvas& canvas, int index) const override;

protected:
    virtual std::vector<Column> columns(const PageCanvas& canvas, qreal widthMm) = 0;
    virtual TextStyle nameStyle() const = 0;
    virtual qreal headerPoints() const { return 7.5; }
    virtual qreal columnHeaderMm() const { return 7; }
    virtual qreal rowMm() const = 0;
    virtual qreal footRowMm() const = 0;
    virtual bool carries() const { return false; }
    virtual QString detail(const QString& department) const = 0;
    virtual QStringList rowCells(const ReportRow& row) const = 0;
    virtual QStringList sumCells(const QString& label, const RowSum& sum) const = 0;
    virtual std::vector<EndBlock> endBlocks() const = 0;

    RowSum reportSum() const;

    // The columns every row layout starts with: No, 社員番号 when the rows
    // have one, 氏名; and 所属 after it when they have one.
    void identityColumns(std::vector<Column>& columns, const PageCanvas& canvas, qreal noMm,
                         const TextStyle& figures);

    // A row's cells up to its figures: No, 社員番号, the name (drawn apart),
    // 所属.
    QStringList identityCells(const ReportRow& row) const;
    // The same for a line of sums: the label in the name's column.
    QStringList labelCells(const QString& label) const;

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

    qreal pieceHeight(std::size_t p) const;
    void paginate();
    std::size_t tablePageCount() const;
    // The rows' running total at the top of each page.
    void carryOver();
    // The department a page of a page-per-department list is for.
    QString pageDepartment(std::size_t first, std::size_t last) const;
    FittedText fitName(const PageCanvas& canvas, const ReportRow& row) const;
    qreal rowHeight(const PageCanvas& canvas, const ReportRow& row) const;

    Layout m_layout;
    std::vector<std::size_t> m_order;
    std::vector<Department> m_departments;
    std::vector<qreal> m_heights;
    std::vector<Piece> m_pieces;
    std::vector<EndBlock> m_ends;
    std::vector<std::size_t> m_starts;
    std::vector<RowSum> m_carried;
    bool m_multiPage = false;
    qreal m_nameWidth = 0;
    qreal m_bodyMm = 0;
};

} // namespace tallivo::print
