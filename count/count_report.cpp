/*
 * Draws two one-page forms, a single count and a shop's evening, and sends either to a PDF or to a
 * printer. Each form is a PagedDocument holding a reference to its report, so the report must
 * outlive the document. layOut sets the table columns that drawPage draws with and therefore has
 * to run first. drawPage works down the page in millimetres: each part starts at the `top` left by
 * the one before. The write and print functions build the document, hand it to the print layer and
 * pass on only its error.
 */
#include "count/count_report.h"

#include "print/print_pdf.h"

#include "batch/count_table.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "print/page_canvas.h"
#include "print/print_report.h"
#include "ui/toolkit.h"

#include <QPainter>
#include <QPrinter>

namespace tallivo {
namespace {

using print::Column;
using print::Face;
using print::PageCanvas;
using print::TextStyle;

constexpr const char* kHeading = "現金計数表";
constexpr qreal kRowMm = 7.5;
constexpr qreal kHeaderMm = 7;

// Month, day and year are written without padding by the pattern's single M and d, the time with
// two digits each: 5 March 2025, 9:07 becomes 2025年3月5日 09:07. An invalid date gives an empty
// text.
QString when(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy年M月d日 HH:mm"));
}

// The stamp boxes at the right, from `top` down: the same boxes and labels
// as the payroll forms have.
void drawStamps(PageCanvas& canvas, qreal top, const std::vector<std::string>& labels)
{
    QStringList shown;
    for (const std::string& label : labels)
        shown << toQString(label);
    // The boxes' width depends on how many labels there are, so their left edge is found by taking
    // that width from the page's; the right edge stays put whatever the count.
    print::drawStampBoxes(
        canvas, QPointF(canvas.sizeMm().width() - print::stampBoxesSize(shown.size()).width(), top),
        shown);
}

class CountDocument final : public print::PagedDocument {
public:
    explicit CountDocument(const CountReport& report) : m_report(report) {}

    QString title() const override
    {
        return QString::fromUtf8(kHeading) + QStringLiteral(" ") + when(m_report.countedAt);
    }

    int layOut(const PageCanvas& canvas) override
    {
        const TextStyle figures{Face::Gothic, 10};
        std::vector<Column> columns{
            {QStringLiteral("金種"), 22, Qt::AlignLeft | Qt::AlignVCenter, {Face::PGothic, 10}},
            {QStringLiteral("バラ"), 0, Qt::AlignRight | Qt::AlignVCenter, figures},
            {QStringLiteral("帯封・棒金"), 0, Qt::AlignRight | Qt::AlignVCenter, figures},
            {QStringLiteral("枚数"), 0, Qt::AlignRight | Qt::AlignVCenter, figures, true},
            {QStringLiteral("金額"), 30, Qt::AlignRight | Qt::AlignVCenter, figures, true},
        };
        // These three headings answer to the three columns countTable() adds under the same
        // condition. Cells are matched to columns by position, so both lists must keep the same
        // order and length: five columns without a float plan, eight with one.
        if (m_report.sheet.floatPlan) {
            columns.push_back(
                {QStringLiteral("準備金 (枚)"), 0, Qt::AlignRight | Qt::AlignVCenter, figures});
            columns.push_back(
                {QStringLiteral("入金 (枚)"), 0, Qt::AlignRight | Qt::AlignVCenter, figures});
            columns.push_back(
                {QStringLiteral("入金額"), 28, Qt::AlignRight | Qt::AlignVCenter, figures});
        }
        m_table.setHeaderPoints(9);
        m_table.setColumns(std::move(columns), canvas.sizeMm().width());
        return 1; // ten rows and their totals always fit one page
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const qreal width = canvas.sizeMm().width();
        qreal top = drawHeading(canvas);
        // Kept because the rules are drawn last, from the header's top to the end of the rows.
        const qreal tableTop = top;
        top += m_table.drawHeader(canvas, top, kHeaderMm);
        // Shaded before any cell is written, so that the figures lie on top of the shade. The
        // height is worked out ahead as one row per denomination and one for the totals, 11 x 7.5
        // = 82.5 mm for ten denominations; it has to agree with the number of rows the loop below
        // draws.
        m_table.shadeColumns(canvas, top, top + kRowMm * (kSlotCount + 1));
        const batch::CountTable table = countTable();
        for (const batch::CountTable::Row& row : table.rows()) {
            QStringList cells;
            for (const batch::CountTable::Cell& cell : row.cells)
                cells << toQString(cell.text);
            m_table.drawCells(canvas, top, kRowMm, cells, row.emphasis);
            top += kRowMm;
        }
        m_table.drawRules(canvas, tableTop, top);

        // Both calls return where they ended. drawChange hands back its `top` unchanged when there
        // is nothing to fetch, so the stamp boxes move up into the room the change would have
        // taken.
        top = drawSummary(canvas, top + 8, width);
        top = drawChange(canvas, top + 4, width);
        drawStamps(canvas, top + 10, m_report.stamps);
        // The 1 is the page total and must agree with what layOut returns.
        canvas.pageNumber(index, 1);
    }

private:
    // Returns a fixed 18 whether or not there is a register or a note, so the table starts at the
    // same height on every count.
    qreal drawHeading(PageCanvas& canvas) const
    {
        const qreal width = canvas.sizeMm().width();
        const QFont headingFont = canvas.font({Face::PGothic, 16, true});
        const QString heading = QString::fromUtf8(kHeading);
        // The heading is given just its measured width, while the date is set against the right
        // edge within the right half of the page.
        const qreal headingWidth = canvas.widthMm(heading, headingFont);
        canvas.text(QRectF(0, 0, headingWidth, 8), heading, headingFont, Qt::AlignLeft);
        const QString date = QStringLiteral("計数日時　") + when(m_report.countedAt);
        canvas.fittedLine(QRectF(width / 2, 0, width / 2, 8), date, {Face::PGothic, 10},
                          Qt::AlignRight);
        // Register and note share one line from 8.5 to 13.5 mm, just above the rule at 14; either
        // may be missing, and with neither the line is left out.
        QStringList under;
        if (!m_report.registerName.isEmpty())
            under << QStringLiteral("レジ　") + m_report.registerName;
        if (!m_report.note.isEmpty())
            under << QStringLiteral("メモ　") + m_report.note;
        if (!under.isEmpty())
            canvas.fittedLine(QRectF(0, 8.5, width, 5), under.join(QStringLiteral("　　")),
                              {Face::PGothic, 10}, Qt::AlignLeft);
        canvas.line(QPointF(0, 14), QPointF(width, 14), 0.3);
        return 18;
    }

    // Tomorrow's change: each denomination to fetch in bundles or rolls and
    // loose pieces, the total and the fee.
    qreal drawChange(PageCanvas& canvas, qreal top, qreal width) const
    {
        // The first test guards the second: `change` may hold nothing, and is only looked into
        // when it does not.
        if (!m_report.change || m_report.change->empty())
            return top;
        const BankOrder& fetch = m_report.change->fetch;
        const TextStyle style{Face::PGothic, 10};
        canvas.fittedLine(QRectF(0, top, width, 6),
                          QStringLiteral("両替 (明日の準備金に足りない分)"),
                          {Face::PGothic, 11, true}, Qt::AlignLeft);
        top += 7;
        auto number = [](std::int64_t value) { return toQString(print::groupedNumber(value)); };
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (fetch.count(slot) == 0)
                continue;
            const bool note = kDenominations[slot].kind == DenominationKind::Note;
            // Packs and loose pieces are joined only when both are there: two rolls and 13 coins
            // read "2 本 + 13 枚", one bundle alone "1 帯", 30 loose pieces alone "30 枚".
            QString packs;
            if (fetch.bundles(slot) > 0)
                packs = number(fetch.bundles(slot)) +
                        (note ? QStringLiteral(" 帯") : QStringLiteral(" 本"));
            if (fetch.loose(slot) > 0)
                packs += (packs.isEmpty() ? QString() : QStringLiteral(" + ")) +
                         number(fetch.loose(slot)) + QStringLiteral(" 枚");
            // Left edges of the four cells. With the widths used below they cover 0-22, 24-52,
            // 70-98 and 100-128 mm, so a wider cell or a moved edge has to be checked against its
            // neighbour. The loop's 4 must match both arrays.
            const qreal x[] = {0, 24, 70, 100};
            const QString cells[] = {toQString(std::string(kDenominations[slot].name)), packs,
                                     number(fetch.count(slot)) + QStringLiteral(" 枚"),
                                     number(fetch.count(slot) * kDenominations[slot].faceValue) +
                                         QStringLiteral(" 円")};
            for (int c = 0; c < 4; ++c)
                canvas.fittedLine(QRectF(x[c], top, c == 0 ? 22 : 28, 5.5), cells[c],
                                  {c == 0 ? Face::PGothic : Face::Gothic, 10},
                                  c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            top += 6;
        }
        // The three texts go in through one arg() call, which replaces all the places in a single
        // pass; with chained calls a % and digit inside the fee text could be taken for a place to
        // fill.
        canvas.fittedLine(
            QRectF(0, top, width, 6),
            QStringLiteral("合計 %1 枚、%2 円　%3")
                .arg(number(fetch.totalPieces()), number(fetch.totalAmount()), m_report.changeFee),
            style, Qt::AlignLeft);
        // Heading, rows and total add 7 + 6n + 7 mm: three denominations to fetch take 32.
        return top + 7;
    }

    // Built afresh for the rows and again for the summary, from the same sheet, so both parts of
    // the page show the same figures. The column order here is the order of the cells in each row,
    // and has to follow the headings in layOut.
    batch::CountTable countTable() const
    {
        using CountColumn = batch::CountTable::Column;
        std::vector<CountColumn> columns{CountColumn::Name, CountColumn::Loose, CountColumn::Packs,
                                         CountColumn::Pieces, CountColumn::Value};
        if (m_report.sheet.floatPlan)
            columns.insert(columns.end(),
                           {CountColumn::Kept, CountColumn::Deposit, CountColumn::DepositValue});
        return batch::CountTable(m_report.sheet, std::move(columns),
                                 batch::CountTable::Style::Printed);
    }

    // 予定額 and 過不足 on the left, the float and the deposit on the right.
    qreal drawSummary(PageCanvas& canvas, qreal top, qreal width) const
    {
        using Line = batch::CountTable::Line;
        // One summary line as printed; a strong one is set bold and larger.
        struct Shown {
            QString caption;
            QString value;
            bool strong = false;
        };
        std::vector<Shown> left;
        std::vector<Shown> right;
        const batch::CountTable table = countTable();
        for (const batch::CountTable::Summary& summary : table.summary()) {
            QString caption = toQString(summary.caption);
            // Only the captions change here, the values stay as the table words them. The signs
            // show how sales and payouts enter the expected amount, and the float is marked as
            // kept back only when it is not short.
            switch (summary.line) {
            case Line::Sales:
                caption = QStringLiteral("＋ ") + caption;
                break;
            case Line::Payouts:
                caption = QStringLiteral("－ ") + caption;
                break;
            case Line::Kept:
                if (!summary.shortfall)
                    caption += QStringLiteral(" (残す)");
                break;
            case Line::Status:
                continue; // the lines above say it on paper
            default:
                break;
            }
            // The side depends on the order in which Line declares its values: Balance and those
            // before it go left, the later ones right. A value added to or moved within that enum
            // can change sides here without any error.
            const bool onLeft = summary.line <= Line::Balance;
            (onLeft ? left : right)
                .push_back(
                    {caption,
                     summary.values.empty() ? QStringLiteral("―") : toQString(summary.values[0]),
                     summary.emphasis});
        }

        // Two equal columns with 10 mm between them: on a width of 180 each is 85, the right one
        // starts at 95, and a line splits into 38.25 for the caption and 46.75 for the value.
        const qreal columnWidth = (width - 10) / 2;
        auto drawLines = [&](const std::vector<Shown>& lines, qreal x) {
            qreal y = top;
            for (const Shown& line : lines) {
                const TextStyle style{Face::PGothic, line.strong ? 12.0 : 10.0, line.strong};
                canvas.fittedLine(QRectF(x, y, columnWidth * 0.45, 7), line.caption, style,
                                  Qt::AlignLeft);
                canvas.fittedLine(QRectF(x + columnWidth * 0.45, y, columnWidth * 0.55, 7),
                                  line.value, {Face::Gothic, style.points, line.strong},
                                  Qt::AlignRight);
                // The thin rule closes the 7 mm line; the next starts 1 mm below it.
                canvas.line(QPointF(x, y + 7), QPointF(x + columnWidth, y + 7), 0.1);
                y += 8;
            }
            return y;
        };
        const qreal leftEnd = drawLines(left, 0);
        const qreal rightEnd = drawLines(right, columnWidth + 10);
        // What follows must clear the longer column. A column without lines ends at `top`, so it
        // never pulls the result up.
        return std::max(leftEnd, rightEnd);
    }

    // Not a copy: a document must not be made from a temporary report.
    const CountReport& m_report;
    print::RowTable m_table;
};

} // namespace

// A suggested file name without a folder. Register "A 1/2" counted on 5 March 2025 at 9:07 gives
// 現金計数表_A_1_2_20250305_0907.pdf; without a register its part and underscore go too. The time stops
// at minutes, so two counts of one register within a minute share a name.
QString countPdfName(const CountReport& report)
{
    // Only the date and time go through the format: the letters of the
    // rest (the d of pdf) would be read as its fields.
    QString registerPart = report.registerName;
    for (QChar& c : registerPart) {
        // These characters cannot stand in a Windows file name, and the slash would be read as a
        // folder elsewhere too. Spaces, the full-width one included, are replaced as well. Each is
        // swapped one for one, so the name keeps its length.
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.isSpace())
            c = QLatin1Char('_');
    }
    return QString::fromUtf8(kHeading) + QLatin1Char('_') +
           (registerPart.isEmpty() ? QString() : registerPart + QLatin1Char('_')) +
           report.countedAt.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf");
}

namespace {

// The evening of a shop: a line per register with its latest count, the
// 店舗合計 with its own 過不足, and the pieces of every denomination summed.
class StoreDocument final : public print::PagedDocument {
public:
    explicit StoreDocument(const StoreReport& report) : m_report(report) {}

    QString title() const override
    {
        return QStringLiteral("店舗合計 ") + toQString(m_report.total.day);
    }

    int layOut(const PageCanvas& canvas) override
    {
        const TextStyle figures{Face::Gothic, 10};
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        m_registers.setHeaderPoints(9);
        m_registers.setColumns(
            {{QStringLiteral("レジ"), 0, Qt::AlignLeft | Qt::AlignVCenter, {Face::PGothic, 10}},
             {QStringLiteral("計数日時"), 26, Qt::AlignLeft | Qt::AlignVCenter, figures},
             {QStringLiteral("合計金額"), 28, right, figures, true},
             {QStringLiteral("予定額"), 28, right, figures},
             {QStringLiteral("過不足"), 30, right, figures, true},
             {QStringLiteral("入金額"), 28, right, figures}},
            canvas.sizeMm().width());
        m_pieces.setHeaderPoints(9);
        // The columns add up to the 86 mm passed as the table's width (24 + 28 + 34); change them
        // together. The narrow table leaves the right of the page to the stamp boxes.
        m_pieces.setColumns(
            {{QStringLiteral("金種"), 24, Qt::AlignLeft | Qt::AlignVCenter, {Face::PGothic, 10}},
             {QStringLiteral("枚数"), 28, right, figures},
             {QStringLiteral("金額"), 34, right, figures, true}},
            86);
        // Forty registers and the ten denominations fit one A4 page; a longer
        // evening is not what a shop counts.
        return 1;
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const batch::StoreTotal& total = m_report.total;
        const qreal width = canvas.sizeMm().width();
        const QFont headingFont = canvas.font({Face::PGothic, 16, true});
        canvas.text(QRectF(0, 0, width / 2, 8), QStringLiteral("店舗合計"), headingFont,
                    Qt::AlignLeft);
        canvas.fittedLine(QRectF(width / 2, 0, width / 2, 8),
                          QStringLiteral("営業日　") + toQString(total.day) +
                              QStringLiteral("　　印刷　") + when(m_report.printedAt),
                          {Face::PGothic, 10}, Qt::AlignRight);
        canvas.line(QPointF(0, 14), QPointF(width, 14), 0.3);

        qreal top = 18;
        const qreal tableTop = top;
        top += m_registers.drawHeader(canvas, top, kHeaderMm);
        // A figure that was not given leaves its cell blank rather than showing 0, which would
        // read as a real amount.
        auto optionalYen = [](const std::optional<std::int64_t>& value) {
            return value ? toQString(print::groupedNumber(*value)) : QString();
        };
        const std::size_t shown = std::min<std::size_t>(total.registers.size(), 40);
        for (std::size_t i = 0; i < shown; ++i) {
            const batch::CountRecord& r = total.registers[i];
            const std::optional<Discrepancy> d = r.discrepancy();
            // mid(11) cuts the first eleven characters off localTime(), so this cell depends on
            // that text keeping its layout; a text no longer than that leaves the cell empty.
            m_registers.drawCells(
                canvas, top, kRowMm,
                {r.registerName.empty() ? QStringLiteral("(名前なし)") : toQString(r.registerName),
                 toQString(r.localTime()).mid(11), toQString(print::groupedNumber(r.totalAmount())),
                 optionalYen(r.expected), d ? toQString(describeDiscrepancy(*d)) : QString(),
                 optionalYen(r.deposit)},
                false);
            top += kRowMm;
        }
        // The totals come from StoreTotal, not from adding up the rows drawn above. Here a missing
        // 過不足 is shown as a dash, where a register's row leaves it blank.
        m_registers.drawCells(
            canvas, top, kRowMm,
            {QStringLiteral("店舗合計"), QString(),
             toQString(print::groupedNumber(total.totalAmount())), optionalYen(total.expected),
             total.discrepancy ? toQString(describeDiscrepancy(*total.discrepancy))
                               : QStringLiteral("―"),
             optionalYen(total.deposit)},
            true);
        top += kRowMm;
        m_registers.drawRules(canvas, tableTop, top);

        top += 8;
        const qreal piecesTop = top;
        top += m_pieces.drawHeader(canvas, top, kHeaderMm);
        // Every denomination gets its row, also with no pieces, unlike the change on the count's
        // form, which skips those not needed.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            m_pieces.drawCells(canvas, top, kRowMm,
                               {toQString(std::string(kDenominations[slot].name)),
                                toQString(print::groupedNumber(total.pieces[slot])),
                                toQString(print::groupedNumber(total.pieces[slot] *
                                                               kDenominations[slot].faceValue))},
                               false);
            top += kRowMm;
        }
        // The amount is the same totalAmount() as in the registers' table, so the two tables end
        // in the same figure.
        m_pieces.drawCells(canvas, top, kRowMm,
                           {QStringLiteral("合計"),
                            toQString(print::groupedNumber(totalPieces(total.pieces))),
                            toQString(print::groupedNumber(total.totalAmount()))},
                           true);
        top += kRowMm;
        m_pieces.drawRules(canvas, piecesTop, top);

        // Starts at the top of the pieces' table, beside it and not below, so the boxes need no
        // height of their own.
        drawStamps(canvas, piecesTop, m_report.stamps);
        canvas.pageNumber(index, 1);
    }

private:
    // Held by reference, as in CountDocument.
    const StoreReport& m_report;
    print::RowTable m_registers;
    print::RowTable m_pieces;
};

} // namespace

// The caller owns the document but must keep `report` alive as long as it is used.
std::unique_ptr<print::PagedDocument> makeStoreDocument(const StoreReport& report)
{
    return std::make_unique<StoreDocument>(report);
}

// The document lives only within this call, so `report` need not outlast it. On success the
// details in print::Finished are dropped and an empty result is returned.
Result<void> writeStorePdf(const QString& path, const StoreReport& report)
{
    const std::unique_ptr<print::PagedDocument> document = makeStoreDocument(report);
    if (Result<print::Finished> written = print::writePdf(path, *document, print::PageSetup{});
        !written)
        return written.error();
    return {};
}

// Draws the same document as the PDF, but takes no PageSetup: the printer passed in is all the
// print layer gets besides the document.
Result<void> printStore(QPrinter& printer, const StoreReport& report)
{
    const std::unique_ptr<print::PagedDocument> document = makeStoreDocument(report);
    if (Result<print::Finished> printed = print::printDocument(printer, *document); !printed)
        return printed.error();
    return {};
}

// As with makeStoreDocument, the document refers to `report` and does not keep it alive.
std::unique_ptr<print::PagedDocument> makeCountDocument(const CountReport& report)
{
    return std::make_unique<CountDocument>(report);
}

Result<void> writeCountPdf(const QString& path, const CountReport& report)
{
    const std::unique_ptr<print::PagedDocument> document = makeCountDocument(report);
    if (Result<print::Finished> written = print::writePdf(path, *document, print::PageSetup{});
        !written)
        return written.error();
    return {}; // nothing stops it
}

// Differs from writeCountPdf only in where the pages go; a failed print comes back as the print
// layer's own error.
Result<void> printCount(QPrinter& printer, const CountReport& report)
{
    const std::unique_ptr<print::PagedDocument> document = makeCountDocument(report);
    if (Result<print::Finished> printed = print::printDocument(printer, *document); !printed)
        return printed.error();
    return {};
}

} // namespace tallivo
