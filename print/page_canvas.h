#pragma once

// Drawing a form on paper by code: positions in millimetres from the top left
// of the printable area, text in points, fitted into its box. The layouts are
// built on it and a new one needs nothing else.

#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QPainter;

namespace tallivo::print {

enum class Face { Gothic, PGothic }; // fixed pitch for figures, proportional for words

struct TextStyle {
    Face face = Face::PGothic;
    qreal points = 9;
    bool bold = false;
    qreal minPoints = 0; // shrink at most to this before wrapping; 0: the same as points

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A text made to fit a width: at the style's size if it fits on one line,
// else at the largest smaller size that fits, else wrapped over several lines
// at the smallest size. Never cut.
struct FittedText {
    QFont font;
    QStringList lines;
    qreal lineHeightMm = 0;
    qreal widthMm = -1; // of the one line at the font, when it was measured
    qreal heightMm() const { return lineHeightMm * lines.size(); }
};

class PageCanvas {
public:
    // The painter is active on a paged device; its printable area is the page.
    explicit PageCanvas(QPainter& painter);

    QSizeF sizeMm() const { return m_sizeMm; }

    QFont font(const TextStyle& style) const;
    qreal widthMm(const QString& text, const QFont& font) const;
    qreal lineHeightMm(const QFont& font) const;

    FittedText fit(const QString& text, const TextStyle& style, qreal widthMm) const;

    // Text inside a box, vertically centred; one line at the font as given.
    void text(const QRectF& boxMm, const QString& text, const QFont& font, Qt::Alignment alignment);
    // The same, shrunk to the box's width if it is too wide (figures and labels).
    void fittedLine(const QRectF& boxMm, const QString& text, const TextStyle& style,
                    Qt::Alignment alignment);
    void fitted(const QRectF& boxMm, const FittedText& text, Qt::Alignment alignment);

    void line(QPointF fromMm, QPointF toMm, qreal widthMm = 0.2, Qt::PenStyle style = Qt::SolidLine,
              QColor color = Qt::black);
    void frame(const QRectF& boxMm, qreal widthMm = 0.2, QColor color = Qt::black);
    void fill(const QRectF& boxMm, QColor color);

    // Draws with the origin moved, for a block placed as a whole.
    void translate(QPointF byMm, const std::function<void()>& draw);

    // "1 / 3" centred at the foot of the page.
    void pageNumber(int index, int count);
    static constexpr qreal kFooterMm = 6;

private:
    // The text's advance, when the caller has measured it: a figure is
    // measured to fit and then placed by its width, and a long table has
    // many.
    void placeText(const QRectF& boxMm, const QString& text, const QFont& font,
                   Qt::Alignment alignment, qreal advanceDots);
    QRectF toDots(const QRectF& mm) const;
    QPointF toDots(QPointF mm) const;
    const QFontMetricsF& metrics(const QFont& font) const;

    QPainter& m_painter;
    qreal m_dotsPerMm = 1;
    QSizeF m_sizeMm;
    QPointF m_originMm;
    mutable std::vector<std::pair<TextStyle, QFont>> m_fonts;
    mutable QFont m_metricsFont;
    mutable QFontMetricsF m_metrics{QFont()};
};

} // namespace tallivo::print
