// The slips of a person's pay: 封筒用明細, several to a page, to cut apart
// and put in or on each pay envelope; and 封筒, the slip printed straight on
// the envelope's face, one a page.

#include "print/layouts.h"
#include "ui/toolkit.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tallivo::print {
namespace {

// The smallest slip that holds its contents; a page takes as many as fit.
constexpr qreal kMinSlipWidthMm = 75;
constexpr qreal kMinSlipHeightMm = 64;
constexpr qreal kInsetMm = 5;      // contents stay this far inside the cut lines
constexpr qreal kCutMarkMm = 3;    // each arm of a cut mark
constexpr qreal kListLineMm = 4.0; // one denomination per line

QString figure(std::int64_t value)
{
    return figureText(value);
}

// "社員番号 1024　所属 営業部", as much of it as the row has.
QString identityLine(const ReportRow& row)
{
    QString text;
    if (!row.id.empty())
        text += QStringLiteral("社員番号 ") + toQString(row.id);
    if (!row.group.empty())
        text += (text.isEmpty() ? QString() : QStringLiteral("　")) + QStringLiteral("所属 ") +
                toQString(row.group);
    return text;
}

// "振込額 ￥200,000　差引支給額 ￥214,907": the part of the pay that is not in
// the envelope, and the whole.
QString transferLine(const ReportRow& row)
{
    return QStringLiteral("振込額 ￥%1　差引支給額 ￥%2")
        .arg(figure(row.transfer), figure(std::int64_t(row.amount) + row.transfer));
}

// One denomination's line of a slip: its name, count and value; blank
// figures for one the envelope does not hold.
void drawListLine(PageCanvas& canvas, const QRectF& box, const Denomination& d, Amount count,
                  qreal points)
{
    const qreal w = box.width();
    canvas.fittedLine(QRectF(box.left(), box.top(), w * 0.3, box.height()),
                      toQString(std::string(d.name)), {Face::PGothic, points}, Qt::AlignLeft);
    if (count > 0) {
        canvas.fittedLine(QRectF(box.left() + w * 0.3, box.top(), w * 0.28, box.height()),
                          QStringLiteral("%1枚").arg(figure(count)), {Face::Gothic, points},
                          Qt::AlignRight);
        canvas.fittedLine(QRectF(box.left() + w * 0.6, box.top(), w * 0.4, box.height()),
                          figure(std::int64_t(count) * d.faceValue), {Face::Gothic, points},
                          Qt::AlignRight);
    }
    canvas.line(QPointF(box.left(), box.bottom()), QPointF(box.right(), box.bottom()), 0.05,
                Qt::SolidLine, QColor(180, 180, 180));
}

// A name made to fit its box: shrunk, wrapped, and shrunk again until it does.
FittedText fitName(const PageCanvas& canvas, const QString& name, qreal points, qreal widthMm,
                   qreal heightMm)
{
    FittedText fitted;
    for (qreal smallest = points / 2; smallest >= 3; smallest -= 1) {
        fitted = canvas.fit(name.isEmpty() ? QStringLiteral("　") : name,
                            {Face::PGothic, points, true, smallest}, widthMm);
        if (fitted.heightMm() <= heightMm)
            break;
    }
    return fitted;
}

class SlipDocument final : public PagedDocument {
public:
    explicit SlipDocument(const Report& report) : m_report(report) {}

    QString title() const override { return documentTitle(Layout::Slips, m_report); }

    int layOut(const PageCanvas& canvas) override
    {
        m_order = m_report.printOrder();
        // The page number keeps clear of the cut marks along the foot.
        const QSizeF area(canvas.sizeMm().width(),
                          canvas.sizeMm().height() - PageCanvas::kFooterMm - kCutMarkMm);
        m_columns = std::max(1, int(area.width() / kMinSlipWidthMm));
        m_rows = std::max(1, int(area.height() / kMinSlipHeightMm));
        m_slip = QSizeF(area.width() / m_columns, area.height() / m_rows);
        const std::size_t perPage = std::size_t(m_columns * m_rows);
        return std::max(1, int((m_report.rows().size() + perPage - 1) / perPage));
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        const std::size_t perPage = std::size_t(m_columns * m_rows);
        const std::size_t first = std::size_t(index) * perPage;
        const std::size_t last = std::min(m_report.rows().size(), first + perPage);
        for (std::size_t i = first; i < last; ++i) {
            const int place = int(i - first);
            const QPointF origin((place % m_columns) * m_slip.width(),
                                 (place / m_columns) * m_slip.height());
            drawSlip(canvas, QRectF(origin, m_slip), m_report.rows()[m_order[i]]);
        }
        drawCutMarks(canvas, (int(last - first) + m_columns - 1) / m_columns);
        const int pageCount = std::max(1, int((m_report.rows().size() + perPage - 1) / perPage));
        canvas.pageNumber(index, pageCount);
    }

private:
    // Only around the rows of slips the page holds: the rest stays blank paper.
    void drawCutMarks(PageCanvas& canvas, int rows) const
    {
        if (rows == 0)
            return;
        const QColor guide(150, 150, 150);
        const qreal width = m_columns * m_slip.width();
        const qreal height = rows * m_slip.height();
        for (int c = 0; c <= m_columns; ++c) {
            const qreal x = c * m_slip.width();
            canvas.line(QPointF(x, 0), QPointF(x, height), 0.1, Qt::DashLine, guide);
        }
        for (int r = 0; r <= rows; ++r) {
            const qreal y = r * m_slip.height();
            canvas.line(QPointF(0, y), QPointF(width, y), 0.1, Qt::DashLine, guide);
        }
        // A cross where the cut lines meet, so the sheet can be cut with a ruler.
        for (int c = 0; c <= m_columns; ++c) {
            for (int r = 0; r <= rows; ++r) {
                const QPointF at(c * m_slip.width(), r * m_slip.height());
                canvas.line(at - QPointF(kCutMarkMm, 0), at + QPointF(kCutMarkMm, 0), 0.25);
                canvas.line(at - QPointF(0, kCutMarkMm), at + QPointF(0, kCutMarkMm), 0.25);
            }
        }
    }

    void drawSlip(PageCanvas& canvas, const QRectF& slip, const ReportRow& row) const
    {
        const QRectF inner = slip.adjusted(kInsetMm, kInsetMm, -kInsetMm, -kInsetMm);
        const qreal left = inner.left();
        const qreal width = inner.width();
        qreal y = inner.top();

        const std::string headline = m_report.headline();
        const QString heading = headline.empty() ? QStringLiteral("支給明細") : toQString(headline);
        canvas.fittedLine(QRectF(left, y, width * 0.6, 4.5), heading, {Face::PGothic, 8},
                          Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + width * 0.6, y, width * 0.4, 4.5),
                          QStringLiteral("支給日 ") + toQString(japaneseDate(m_report.payDate)),
                          {Face::PGothic, 8}, Qt::AlignRight);
        y += 5;

        canvas.fittedLine(QRectF(left, y, 14, 8), QStringLiteral("No.%1").arg(row.number),
                          {Face::Gothic, 8}, Qt::AlignLeft);
        const qreal nameWidth = width - 14 - 6;
        // The name's box keeps the slip's other lines in place.
        constexpr qreal kNameMm = 8;
        const FittedText fitted = fitName(canvas, joinedNames(row), 13, nameWidth, kNameMm);
        const qreal nameHeight = std::max(kNameMm, fitted.heightMm());
        canvas.fitted(QRectF(left + 14, y, nameWidth, nameHeight), fitted, Qt::AlignLeft);
        canvas.text(QRectF(left + width - 6, y, 6, nameHeight), QStringLiteral("様"),
                    canvas.font({Face::PGothic, 10}), Qt::AlignRight);
        y += nameHeight + 0.5;
        // Who the slip is for as the office knows them, and whose it is.
        const QString identity = identityLine(row);
        if (!identity.isEmpty() || !m_report.company.empty()) {
            const qreal companyWidth = identity.isEmpty() ? width : width * 0.45;
            if (!identity.isEmpty())
                canvas.fittedLine(QRectF(left, y, width - companyWidth - 1, 4), identity,
                                  {Face::PGothic, 7.5}, Qt::AlignLeft);
            if (!m_report.company.empty())
                canvas.fittedLine(QRectF(left + width - companyWidth, y, companyWidth, 4),
                                  toQString(m_report.company), {Face::PGothic, 7.5},
                                  Qt::AlignRight);
            y += 4.5;
        }
        canvas.line(QPointF(left, y), QPointF(left + width, y), 0.2);
        y += 0.5;

        canvas.text(QRectF(left, y, 20, 8),
                    row.transfer > 0 ? QStringLiteral("現金支給額") : QStringLiteral("支給額"),
                    canvas.font({Face::PGothic, 9}), Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + 20, y, width - 20, 8),
                          QStringLiteral("￥") + figure(row.amount), {Face::Gothic, 14, true},
                          Qt::AlignRight);
        y += 9;
        // The rest of the pay, by transfer, for the employee to see it all.
        if (row.transfer > 0) {
            canvas.fittedLine(QRectF(left, y - 1, width, 4), transferLine(row),
                              {Face::PGothic, 7.5}, Qt::AlignRight);
            y += 3.5;
        }

        // Notes on the left, coins on the right, each with its count and value.
        const qreal half = width / 2;
        canvas.fittedLine(QRectF(left, y, half - 2, 4), QStringLiteral("紙幣"),
                          {Face::PGothic, 7, true}, Qt::AlignLeft);
        canvas.fittedLine(QRectF(left + half + 2, y, half - 2, 4), QStringLiteral("硬貨"),
                          {Face::PGothic, 7, true}, Qt::AlignLeft);
        y += 4;
        const qreal listTop = y;
        int notes = 0;
        int coins = 0;
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Denomination& d = kDenominations[slot];
            if (d.optional && !m_report.nisenColumn)
                continue;
            const bool note = d.kind == DenominationKind::Note;
            const qreal x = note ? left : left + half + 2;
            const qreal lineTop = listTop + (note ? notes++ : coins++) * kListLineMm;
            drawListLine(canvas, QRectF(x, lineTop, half - 2, kListLineMm), d,
                         row.breakdown.count(slot), 8);
            pieces += row.breakdown.count(slot);
        }
        // The pieces in all, on the last line of the notes' side, which has
        // fewer lines than the coins'.
        const qreal totalTop = listTop + (std::max(notes, coins) - 1) * kListLineMm;
        canvas.fittedLine(QRectF(left, totalTop, half - 2, kListLineMm),
                          QStringLiteral("計 %1 枚").arg(figure(pieces)), {Face::PGothic, 8, true},
                          Qt::AlignRight);
    }

    const Report& m_report;
    std::vector<std::size_t> m_order;
    int m_columns = 1;
    int m_rows = 1;
    QSizeF m_slip;
};

// 封筒: the slip on the envelope's face, one envelope a page: whose pay it is
// and for which period, who it is for, the amount and what it is made of,
// and the company it comes from, with a box for the receiving seal.
class EnvelopeDocument final : public PagedDocument {
public:
    explicit EnvelopeDocument(const Report& report) : m_report(report) {}

    QString title() const override { return documentTitle(Layout::Envelope, m_report); }

    int layOut(const PageCanvas&) override
    {
        m_order = m_report.printOrder();
        return std::max(1, int(m_order.size()));
    }

    void drawPage(PageCanvas& canvas, int index) const override
    {
        if (std::size_t(index) < m_order.size())
            drawFace(canvas, m_report.rows()[m_order[std::size_t(index)]]);
        canvas.pageNumber(index, std::max(1, int(m_order.size())));
    }

private:
    static constexpr qreal kSealBoxMm = 14;
    static constexpr qreal kLineMm = 5;

    void drawFace(PageCanvas& canvas, const ReportRow& row) const
    {
        const qreal width = canvas.sizeMm().width();
        const qreal bottom = canvas.sizeMm().height() - PageCanvas::kFooterMm;
        qreal y = 0;

        const std::string headline = m_report.headline();
        canvas.fittedLine(QRectF(0, y, width, 8),
                          headline.empty() ? QStringLiteral("支給明細") : toQString(headline),
                          {Face::PGothic, 14, true}, Qt::AlignHCenter);
        y += 8.5;
        canvas.fittedLine(QRectF(0, y, width, 5),
                          QStringLiteral("支給日　") + toQString(japaneseDate(m_report.payDate)),
                          {Face::PGothic, 10}, Qt::AlignHCenter);
        y += 6.5;
        canvas.line(QPointF(0, y), QPointF(width, y), 0.3);
        y += 3;

        auto labelled = [&](const QString& label, const QString& value) {
            canvas.fittedLine(QRectF(0, y, 18, 6), label, {Face::PGothic, 9}, Qt::AlignLeft);
            canvas.fittedLine(QRectF(18, y, width - 18, 6), value, {Face::PGothic, 11},
                              Qt::AlignLeft);
            canvas.line(QPointF(0, y + 6), QPointF(width, y + 6), 0.1, Qt::SolidLine,
                        QColor(150, 150, 150));
            y += 7;
        };
        if (!row.group.empty())
            labelled(QStringLiteral("所属"), toQString(row.group));
        if (!row.id.empty())
            labelled(QStringLiteral("社員番号"), toQString(row.id));

        // The name, large, as it is read from across a desk, and 様 after it.
        constexpr qreal kNameMm = 14;
        const QFont honorific = canvas.font({Face::PGothic, 12});
        const qreal honorificWidth = canvas.widthMm(QStringLiteral("様"), honorific) + 2;
        const qreal nameWidth = width - 2 * honorificWidth;
        const FittedText name = fitName(canvas, joinedNames(row), 18, nameWidth, kNameMm);
        const qreal nameHeight = std::max(kNameMm, name.heightMm());
        qreal drawn = 0;
        for (const QString& line : name.lines)
            drawn = std::max(drawn, canvas.widthMm(line, name.font));
        const qreal nameLeft = (width - std::min(drawn, nameWidth)) / 2;
        canvas.fitted(QRectF(honorificWidth, y + 2, nameWidth, nameHeight), name, Qt::AlignHCenter);
        canvas.text(
            QRectF(nameLeft + std::min(drawn, nameWidth) + 2, y + 2, honorificWidth, nameHeight),
            QStringLiteral("様"), honorific, Qt::AlignLeft);
        y += nameHeight + 3;
        canvas.line(QPointF(0, y), QPointF(width, y), 0.3);
        y += 3;

        const QRectF amountBox(0, y, width, 13);
        canvas.frame(amountBox, 0.4);
        canvas.text(QRectF(2, y, 20, 13),
                    row.transfer > 0 ? QStringLiteral("現金支給額") : QStringLiteral("支給額"),
                    canvas.font({Face::PGothic, 10, true}), Qt::AlignLeft);
        canvas.fittedLine(QRectF(20, y, width - 22, 13), QStringLiteral("￥") + figure(row.amount),
                          {Face::Gothic, 18, true}, Qt::AlignRight);
        y += 13 + 1;
        if (row.transfer > 0) {
            canvas.fittedLine(QRectF(0, y, width, 5), transferLine(row), {Face::PGothic, 9},
                              Qt::AlignRight);
            y += 5;
        }
        y += 3;

        canvas.fittedLine(QRectF(0, y, width, kLineMm), QStringLiteral("金種の内訳"),
                          {Face::PGothic, 8, true}, Qt::AlignLeft);
        y += kLineMm;
        std::int64_t pieces = 0;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Denomination& d = kDenominations[slot];
            if (d.optional && !m_report.nisenColumn)
                continue;
            drawListLine(canvas, QRectF(0, y, width, kLineMm), d, row.breakdown.count(slot), 9);
            pieces += row.breakdown.count(slot);
            y += kLineMm;
        }
        canvas.fittedLine(QRectF(0, y, width, kLineMm),
                          QStringLiteral("計 %1 枚").arg(figure(pieces)), {Face::PGothic, 9, true},
                          Qt::AlignRight);

        // At the foot: the box for the receiving seal and the sender.
        const qreal sealTop = bottom - 2 - kSealBoxMm - 4;
        canvas.fittedLine(QRectF(0, sealTop, kSealBoxMm, 4), QStringLiteral("受領印"),
                          {Face::PGothic, 7}, Qt::AlignHCenter);
        canvas.frame(QRectF(0, sealTop + 4, kSealBoxMm, kSealBoxMm), 0.2, QColor(120, 120, 120));
        const qreal senderLeft = kSealBoxMm + 4;
        canvas.fittedLine(QRectF(senderLeft, bottom - 12, width - senderLeft, 5),
                          QStringLiteral("No.%1").arg(row.number), {Face::Gothic, 8},
                          Qt::AlignRight);
        if (!m_report.company.empty())
            canvas.fittedLine(QRectF(senderLeft, bottom - 7, width - senderLeft, 6),
                              toQString(m_report.company), {Face::PGothic, 11, true},
                              Qt::AlignRight);
    }

    const Report& m_report;
    std::vector<std::size_t> m_order;
};

} // namespace

std::unique_ptr<PagedDocument> makeSlipDocument(const Report& report)
{
    return std::make_unique<SlipDocument>(report);
}

std::unique_ptr<PagedDocument> makeEnvelopeDocument(const Report& report)
{
    return std::make_unique<EnvelopeDocument>(report);
}

} // namespace tallivo::print
