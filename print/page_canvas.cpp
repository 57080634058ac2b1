#include "print/page_canvas.h"

#include "print/glyph_face.h"
#include "ui/toolkit.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <numeric>

namespace tallivo::print {
namespace {

constexpr qreal kMmPerInch = 25.4;

} // namespace

PageCanvas::PageCanvas(QPainter& painter) : m_painter(painter)
{
    const QPaintDevice* device = painter.device();
    m_dotsPerMm = device->logicalDpiX() / kMmPerInch;
    m_sizeMm = QSizeF(device->width() / m_dotsPerMm, device->height() / m_dotsPerMm);
    // Runs of glyphs are text to the PDF writer as strings are; a preview
    // records text as strings, and a printer of another system may draw
    // runs as outlines, so they get the strings. The runs go left to right,
    // as the strings laid out here do unless the painter says otherwise.
    const QPaintEngine* engine = painter.paintEngine();
    m_gathers = engine && engine->type() == QPaintEngine::Pdf &&
                painter.layoutDirection() != Qt::RightToLeft;
}

PageCanvas::~PageCanvas()
{
    if (m_painter.isActive())
        endPage();
}

const PageCanvas::Styled& PageCanvas::styled(const TextStyle& style) const
{
    // A form uses a handful of styles thousands of times; building the font
    // looks its substitutes up each time.
    TextStyle key = style;
    key.minPoints = 0;
    if (m_lastStyled && m_lastStyled->style == key)
        return *m_lastStyled;
    for (const Styled& known : m_fonts) {
        if (known.style == key)
            return *(m_lastStyled = &known);
    }
    QFont font = japaneseFont(style.face == Face::Gothic ? FontFace::Gothic : FontFace::PGothic,
                              style.points);
    font.setBold(style.bold);
    return *(m_lastStyled = &m_fonts.emplace_back(Styled{key, font}));
}

QFont PageCanvas::font(const TextStyle& style) const
{
    return styled(style).font;
}

GlyphFace& PageCanvas::face(const Styled& styled) const
{
    if (!styled.face)
        styled.face = &face(styled.font);
    return *styled.face;
}

GlyphFace& PageCanvas::face(const QFont& font) const
{
    // The fonts come from font() and fit(), copies of a few: found by
    // identity first, and resolved for the device once each.
    if (m_lastFace && m_lastFace->font().isCopyOf(font))
        return *m_lastFace;
    for (const auto& face : m_faces) {
        if (face->font().isCopyOf(font))
            return *(m_lastFace = face.get());
    }
    for (const auto& face : m_faces) {
        if (face->font() == font)
            return *(m_lastFace = face.get());
    }
    const GlyphFace* checked = nullptr;
    for (const auto& face : m_faces) {
        if (face->font().bold() == font.bold() && face->font().families() == font.families())
            checked = face.get();
    }
    m_faces.push_back(std::make_unique<GlyphFace>(font, m_painter.device(), checked));
    return *(m_lastFace = m_faces.back().get());
}

qreal PageCanvas::widthMm(const QString& text, const QFont& font) const
{
    return widthMm(text, face(font));
}

qreal PageCanvas::widthMm(const QString& text, GlyphFace& face) const
{
    if (face.plainGlyphs(text, m_glyphs, m_advances))
        return fromFixed(std::accumulate(m_advances.begin(), m_advances.end(), Fixed(0))) /
               m_dotsPerMm;
    return face.metrics().horizontalAdvance(text) / m_dotsPerMm;
}

qreal PageCanvas::lineHeightMm(const QFont& font) const
{
    return face(font).height() / m_dotsPerMm;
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
        TextStyle sized = style;
        while (points >= smallest) {
            sized.points = points;
            fitted.font = font(sized);
            if (const qreal width = this->widthMm(text, fitted.font); width <= widthMm) {
                fitted.widthMm = width;
                break;
            }
            points -= 0.1;
        }
        if (points < smallest) {
            fitted.widthMm = -1;
            sized.points = smallest;
            fitted.font = font(sized);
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
    if (!text.isEmpty())
        placeText(boxMm, text, face(font), alignment, advanceDots);
}

void PageCanvas::placeText(const QRectF& boxMm, const QString& text, GlyphFace& face,
                           Qt::Alignment alignment, qreal advanceDots)
{
    // Placed by the baseline rather than drawText(rect, flags): a table draws
    // thousands of cells and the rectangle form lays each one out again.
    const bool plain = face.plainGlyphs(text, m_glyphs, m_advances);
    auto advance = [&] {
        if (advanceDots >= 0)
            return advanceDots;
        return plain ? fromFixed(std::accumulate(m_advances.begin(), m_advances.end(), Fixed(0)))
                     : face.metrics().horizontalAdvance(text);
    };
    const QRectF box = toDots(boxMm);
    qreal x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - advance();
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - advance() / 2;
    const qreal baseline = box.center().y() + (face.ascent() - face.descent()) / 2;
    if (plain && m_gathers) {
        gather(face, x, baseline);
        return;
    }
    drawGathered();
    m_painter.setFont(face.font());
    usePenForText();
    m_painter.drawText(QPointF(x, baseline), text);
}

void PageCanvas::gather(const GlyphFace& face, qreal x, qreal baseline)
{
    if (!(m_lineColor == QColor(Qt::black)))
        drawLines(); // text goes over a grey rule drawn before it
    // A run keeps to one line: poppler reads a run that goes on to the
    // next row's cells into another order than the same strings drawn one
    // by one (a figure of a long table read into another column).
    const qreal y = fromFixed(toFixed(baseline));
    if (!m_runGlyphs.empty() && (!(m_runFont == face.rawFont()) || m_runPositions.back().y() != y))
        drawGathered();
    if (m_runGlyphs.empty())
        m_runFont = face.rawFont();
    // Where the toolkit would put each glyph of the string drawn there.
    Fixed at = toFixed(x);
    for (std::size_t i = 0; i < m_glyphs.size(); ++i) {
        m_runGlyphs.push_back(m_glyphs[i]);
        m_runPositions.emplace_back(fromFixed(at), y);
        at += m_advances[i];
    }
}

void PageCanvas::drawGathered()
{
    if (m_runGlyphs.empty())
        return;
    usePenForText();
    QGlyphRun run;
    run.setRawFont(m_runFont);
    run.setRawData(m_runGlyphs.data(), m_runPositions.data(), int(m_runGlyphs.size()));
    m_painter.drawGlyphRun(QPointF(), run);
    m_runGlyphs.clear();
    m_runPositions.clear();
}

void PageCanvas::usePenForText()
{
    // Text takes only the pen's colour; a rule's black pen does as well as
    // any, and keeping it spares the page a change of pen per string.
    const QPen& pen = m_painter.pen();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern ||
        pen.color() != QColor(Qt::black))
        m_painter.setPen(Qt::black);
}

void PageCanvas::endPage()
{
    drawGathered();
    drawLines();
}

void PageCanvas::fittedLine(const QRectF& boxMm, const QString& text, const TextStyle& style,
                            Qt::Alignment alignment)
{
    if (text.isEmpty())
        return;
    // Most figures and labels fit as they are.
    GlyphFace& face = this->face(styled(style));
    if (const qreal full = widthMm(text, face); full <= boxMm.width()) {
        placeText(boxMm, text, face, alignment, full * m_dotsPerMm);
        return;
    }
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
    const bool black = color == QColor(Qt::black);
    if (!black)
        drawGathered();
    const QLineF dots(toDots(fromMm), toDots(toMm));
    const qreal width = widthMm * m_dotsPerMm;
    // Rules of one pen and one direction never cross: a table's rows and
    // columns go out as a path each rather than a path per rule.
    if (m_gathers && style == Qt::SolidLine && (dots.dx() == 0 || dots.dy() == 0)) {
        const bool horizontal = dots.dy() == 0;
        if (!m_lines.empty() &&
            (width != m_lineWidth || !(color == m_lineColor) || horizontal != m_linesHorizontal))
            drawLines();
        m_lineWidth = width;
        m_lineColor = color;
        m_linesHorizontal = horizontal;
        m_lines.push_back(dots);
        return;
    }
    drawLines();
    m_painter.setPen(QPen(color, width, style, Qt::FlatCap));
    m_painter.drawLine(dots);
}

void PageCanvas::drawLines()
{
    if (m_lines.empty())
        return;
    m_painter.setPen(QPen(m_lineColor, m_lineWidth, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLines(m_lines.data(), int(m_lines.size()));
    m_lines.clear();
}

void PageCanvas::frame(const QRectF& boxMm, qreal widthMm, QColor color)
{
    if (color != QColor(Qt::black))
        drawGathered();
    drawLines();
    m_painter.setPen(QPen(color, widthMm * m_dotsPerMm));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(toDots(boxMm));
}

void PageCanvas::fill(const QRectF& boxMm, QColor color)
{
    drawGathered();
    drawLines();
    m_painter.fillRect(toDots(boxMm), color);
}

void PageCanvas::pageNumber(int index, int count)
{
    const QRectF box(0, m_sizeMm.height() - kFooterMm, m_sizeMm.width(), kFooterMm);
    text(box, QStringLiteral("%1 / %2").arg(index + 1).arg(count), font({Face::Gothic, 9}),
         Qt::AlignHCenter);
}

} // namespace tallivo::print
