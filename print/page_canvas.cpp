#include "print/page_canvas.h"

#include "ui/toolkit.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tallivo::print {
namespace {

constexpr qreal kMmPerInch = 25.4;

} // namespace

PageCanvas::PageCanvas(QPainter& painter) : m_painter(painter)
{
    const QPaintDevice* device = painter.device();
    m_dotsPerMm = device->logicalDpiX() / kMmPerInch;
    m_sizeMm = QSizeF(device->width() / m_dotsPerMm, device->height() / m_dotsPerMm);
}

QFont PageCanvas::font(const TextStyle& style) const
{
    // A form uses a handful of styles thousands of times; building the font
    // looks its substitutes up each time.
    TextStyle key = style;
    key.minPoints = 0;
    for (const auto& [known, font] : m_fonts) {
        if (known == key)
            return font;
    }
    QFont font = japaneseFont(style.face == Face::Gothic ? FontFace::Gothic : FontFace::PGothic,
                              style.points);
    font.setBold(style.bold);
    m_fonts.emplace_back(key, font);
    return font;
}

const QFontMetricsF& PageCanvas::metrics(const QFont& font) const
{
    // Most calls measure the font of the call before; a new QFontMetricsF
    // looks the font engine up again.
    if (!(font == m_metricsFont)) {
        m_metricsFont = font;
        m_metrics = QFontMetricsF(font, m_painter.device());
    }
    return m_metrics;
}

qreal PageCanvas::widthMm(const QString& text, const QFont& font) const
{
    return metrics(font).horizontalAdvance(text) / m_dotsPerMm;
}

qreal PageCanvas::lineHeightMm(const QFont& font) const
{
    return metrics(font).height() / m_dotsPerMm;
}

FittedText PageCanvas::fit(const QString& text, const TextStyle& style, qreal widthMm) const
{
    FittedText fitted;
    fitted.font = font(style);
    const qreal full = this->widthMm(text, fitted.font);
    fitted.widthMm = full;
    const qreal smallest =
        style.minPoints > 0 ? std::min(style.minPoints, style.points) : style.points;
    if (full > widthMm && full > 0) {
        // Advances grow with the size, so one measurement gives the size that
        // fits; rounding and hinting may need a step or two more.
        qreal points = std::floor(style.points * widthMm / full * 10) / 10;
        fitted.widthMm = -1;
        while (points >= smallest) {
            fitted.font.setPointSizeF(points);
            if (const qreal width = this->widthMm(text, fitted.font); width <= widthMm) {
                fitted.widthMm = width;
                break;
            }
            points -= 0.1;
        }
        if (points < smallest) {
            fitted.widthMm = -1;
            fitted.font.setPointSizeF(smallest);
            QTextLayout layout(text, fitted.font, m_painter.device());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthMm * m_dotsPerMm);
                fitted.lines << text.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
    }
    if (fitted.lines.isEmpty())
        fitted.lines << text;
    fitted.lineHeightMm = lineHeightMm(fitted.font);
    return fitted;
}

QRectF PageCanvas::toDots(const QRectF& mm) const
{
    return QRectF((mm.x() + m_originMm.x()) * m_dotsPerMm, (mm.y() + m_originMm.y()) * m_dotsPerMm,
                  mm.width() * m_dotsPerMm, mm.height() * m_dotsPerMm);
}

QPointF PageCanvas::toDots(QPointF mm) const
{
    return (mm + m_originMm) * m_dotsPerMm;
}

void PageCanvas::translate(QPointF byMm, const std::function<void()>& draw)
{
    const QPointF before = m_originMm;
    m_originMm += byMm;
    draw();
    m_originMm = before;
}

void PageCanvas::text(const QRectF& boxMm, const QString& text, const QFont& font,
                      Qt::Alignment alignment)
{
    placeText(boxMm, text, font, alignment, -1);
}

void PageCanvas::placeText(const QRectF& boxMm, const QString& text, const QFont& font,
                           Qt::Alignment alignment, qreal advanceDots)
{
    if (text.isEmpty())
        return;
    // Placed by the baseline rather than drawText(rect, flags): a table draws
    // thousands of cells and the rectangle form lays each one out again.
    const QFontMetricsF& m = metrics(font);
    const QRectF box = toDots(boxMm);
    auto advance = [&] { return advanceDots >= 0 ? advanceDots : m.horizontalAdvance(text); };
    qreal x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - advance();
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - advance() / 2;
    const qreal baseline = box.center().y() + (m.ascent() - m.descent()) / 2;
    m_painter.setFont(font);
    m_painter.setPen(Qt::black);
    m_painter.drawText(QPointF(x, baseline), text);
}

void PageCanvas::fittedLine(const QRectF& boxMm, const QString& text, const TextStyle& style,
                            Qt::Alignment alignment)
{
    TextStyle shrinkOnly = style;
    shrinkOnly.minPoints = 0.5; // a figure is never wrapped: it shrinks as far as it must
    const FittedText fitted = fit(text, shrinkOnly, boxMm.width());
    if (fitted.lines.size() == 1)
        placeText(boxMm, fitted.lines.front(), fitted.font, alignment,
                  fitted.widthMm >= 0 ? fitted.widthMm * m_dotsPerMm : -1);
    else
        this->text(boxMm, fitted.lines.join(QString()), fitted.font, alignment);
}

void PageCanvas::fitted(const QRectF& boxMm, const FittedText& text, Qt::Alignment alignment)
{
    const qreal top = boxMm.center().y() - text.heightMm() / 2;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const QRectF lineBox(boxMm.left(), top + i * text.lineHeightMm, boxMm.width(),
                             text.lineHeightMm);
        this->text(lineBox, text.lines[i], text.font, alignment);
    }
}

void PageCanvas::line(QPointF fromMm, QPointF toMm, qreal widthMm, Qt::PenStyle style, QColor color)
{
    QPen pen(color, widthMm * m_dotsPerMm, style, Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(toDots(fromMm), toDots(toMm));
}

void PageCanvas::frame(const QRectF& boxMm, qreal widthMm, QColor color)
{
    m_painter.setPen(QPen(color, widthMm * m_dotsPerMm));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toDots(boxMm));
}

void PageCanvas::fill(const QRectF& boxMm, QColor color)
{
    m_painter.fillRect(toDots(boxMm), color);
}

void PageCanvas::pageNumber(int index, int count)
{
    const QRectF box(0, m_sizeMm.height() - kFooterMm, m_sizeMm.width(), kFooterMm);
    text(box, QStringLiteral("%1 / %2").arg(index + 1).arg(count), font({Face::Gothic, 9}),
         Qt::AlignHCenter);
}

} // namespace tallivo::print
