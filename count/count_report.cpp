#include "count/count_report.h"

#include "print/print_pdf.h"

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

QString number(std::int64_t value)
{
    return toQString(print::groupedNumber(value));
}

QString yen(std::int64_t value)
{
    return number(value) + QStringLiteral(" 円");
}

QString when(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy年M月d日 HH:mm"));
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
        const qreal tableTop = top;
        top += m_table.drawHeader(canvas, top, kHeaderMm);
        m_table.shadeColumns(canvas, top, top + kRowMm * (kSlotCount + 1));
        const CashCount& count = m_report.sheet.count();
        const std::optional<FloatPlan>& plan = m_report.sheet.floatPlan;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Denomination& d = kDenominations[slot];
            QStringList cells{toQString(std::string(d.name)),
                              count.loose(slot) ? number(count.loose(slot)) : QString(),
                              count.packs(slot)
                                  ? number(count.packs(slot)) + (d.kind == DenominationKind::Note
                                                                     ? QStringLiteral(" 帯")
                                                                     : QStringLiteral(" 本"))
                                  : QString(),
                              number(count.pieces(slot)), number(count.value(slot))};
            if (plan) {
                cells << number(plan->kept[slot])
                      << (plan->shortfall[slot] > 0
                              ? QStringLiteral("不足 ") + number(plan->shortfall[slot])
                              : number(plan->deposit[slot]))
                      << (plan->feasible() ? number(plan->deposit[slot] * d.faceValue) : QString());
            }
            m_table.drawCells(canvas, top, kRowMm, cells, false);
            top += kRowMm;
        }
        QStringList totals{QStringLiteral("合計"), QString(), QString(),
                           number(count.totalPieces()), number(count.totalAmount())};
        if (plan && plan->feasible())
            totals << number(totalPieces(plan->kept)) << number(totalPieces(plan->deposit))
                   << number(plan->depositAmount());
        m_table.drawCells(canvas, top, kRowMm, totals, true);
        top += kRowMm;
        m_table.drawRules(canvas, tableTop, top);

        top = drawSummary(canvas, top + 8, width);
        // The boxes of the two people, the same as on every form.
        const QStringList stamps{QStringLiteral("計数者"), QStringLiteral("確認者")};
        print::drawStampBoxes(
            canvas, QPointF(width - print::stampBoxesSize(stamps.size()).width(), top + 10),
            stamps);
        canvas.pageNumber(index, 1);
    }

private:
    qreal drawHeading(PageCanvas& canvas) const
    {
        const qreal width = canvas.sizeMm().width();
        const QFont headingFont = canvas.font({Face::PGothic, 16, true});
        const QString heading = QString::fromUtf8(kHeading);
        const qreal headingWidth = canvas.widthMm(heading, headingFont);
        canvas.text(QRectF(0, 0, headingWidth, 8), heading, headingFont, Qt::AlignLeft);
        const QString date = QStringLiteral("計数日時　") + when(m_report.countedAt);
        canvas.fittedLine(QRectF(width / 2, 0, width / 2, 8), date, {Face::PGothic, 10},
                          Qt::AlignRight);
        if (!m_report.note.isEmpty())
            canvas.fittedLine(QRectF(0, 8.5, width, 5), QStringLiteral("メモ　") + m_report.note,
                              {Face::PGothic, 10}, Qt::AlignLeft);
        canvas.line(QPointF(0, 14), QPointF(width, 14), 0.3);
        return 18;
    }

    // 予定額 and 過不足 on the left, the float and the deposit on the right.
    qreal drawSummary(PageCanvas& canvas, qreal top, qreal width) const
    {
        const CountSheet& sheet = m_report.sheet;
        using Line = std::pair<QString, QString>;
        std::vector<Line> left;
        if (const std::optional<ExpectedCash>& parts = sheet.inputs.expectedParts) {
            left.push_back({QStringLiteral("釣銭準備金"), yen(parts->openingFund)});
            left.push_back({QStringLiteral("＋ 現金売上"), yen(parts->cashSales)});
            left.push_back({QStringLiteral("－ 支払"), yen(parts->payouts)});
        }
        left.push_back({QStringLiteral("予定額"),
                        sheet.expected
                            ? yen(*sheet.expected)
                            : toQString(sheet.expectedError.empty() ? std::string("―")
                                                                    : sheet.expectedError)});
        left.push_back({QStringLiteral("数えた金額"), yen(sheet.count().totalAmount())});
        left.push_back({QStringLiteral("過不足"),
                        sheet.discrepancy ? toQString(describeDiscrepancy(*sheet.discrepancy))
                                          : QStringLiteral("―")});

        std::vector<Line> right;
        if (const std::optional<FloatPlan>& plan = sheet.floatPlan) {
            right.push_back(
                {QStringLiteral("準備金の残し方"),
                 sheet.inputs.floatCounts
                     ? QStringLiteral("金種ごと")
                     : QStringLiteral("%1 を小銭で").arg(yen(*sheet.inputs.floatAmount))});
            if (plan->feasible()) {
                right.push_back({QStringLiteral("準備金 (残す)"), yen(plan->keptAmount())});
                right.push_back({QStringLiteral("入金額"), yen(plan->depositAmount())});
            } else {
                right.push_back({QStringLiteral("準備金"), QStringLiteral("残せません")});
                for (int slot = 0; slot < kSlotCount; ++slot) {
                    if (plan->shortfall[slot] > 0)
                        right.push_back({toQString(std::string(kDenominations[slot].name)) +
                                             QStringLiteral(" 不足"),
                                         number(plan->shortfall[slot]) + QStringLiteral(" 枚")});
                }
            }
        }

        const qreal columnWidth = (width - 10) / 2;
        auto drawLines = [&](const std::vector<Line>& lines, qreal left) {
            qreal y = top;
            for (const Line& line : lines) {
                const bool strong = line.first == QStringLiteral("過不足") ||
                                    line.first == QStringLiteral("入金額");
                const TextStyle style{Face::PGothic, strong ? 12.0 : 10.0, strong};
                canvas.fittedLine(QRectF(left, y, columnWidth * 0.45, 7), line.first, style,
                                  Qt::AlignLeft);
                canvas.fittedLine(QRectF(left + columnWidth * 0.45, y, columnWidth * 0.55, 7),
                                  line.second, {Face::Gothic, style.points, strong},
                                  Qt::AlignRight);
                canvas.line(QPointF(left, y + 7), QPointF(left + columnWidth, y + 7), 0.1);
                y += 8;
            }
            return y;
        };
        const qreal leftEnd = drawLines(left, 0);
        const qreal rightEnd = drawLines(right, columnWidth + 10);
        return std::max(leftEnd, rightEnd);
    }

    const CountReport& m_report;
    print::RowTable m_table;
};

} // namespace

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

Result<void> printCount(QPrinter& printer, const CountReport& report)
{
    const std::unique_ptr<print::PagedDocument> document = makeCountDocument(report);
    if (Result<print::Finished> printed = print::printDocument(printer, *document); !printed)
        return printed.error();
    return {};
}

} // namespace tallivo
