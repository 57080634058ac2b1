#pragma once

// Drawing a form on paper by code: positions in millimetres from the top left
// of the printable area, text in points, fitted into its box. The layouts are
// built on it and a new one needs nothing else.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPen>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace tallivo::print {

class GlyphFace;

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
    ~PageCanvas();
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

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

    // Draws what is still gathered (see below); before the device's next
    // page and before the painter ends.
    void endPage();

private:
    // The text's advance, when the caller has measured it: a figure is
    // measured to fit and then placed by its width, and a long table has
    // many.
    void placeText(const QRectF& boxMm, const QString& text, const QFont& font,
                   Qt::Alignment alignment, qreal advanceDots);
    void placeText(const QRectF& boxMm, const QString& text, GlyphFace& face,
                   Qt::Alignment alignment, qreal advanceDots);
    qreal widthMm(const QString& text, GlyphFace& face) const;
    QRectF toDots(const QRectF& mm) const;
    QPointF toDots(QPointF mm) const;

    // A style's font, and its face once it has drawn or measured.
    struct Styled {
        TextStyle style;
        QFont font;
        mutable GlyphFace* face = nullptr;
    };
    const Styled& styled(const TextStyle& style) const;
    GlyphFace& face(const Styled& styled) const;
    GlyphFace& face(const QFont& font) const;

    // On a PDF, text laid out glyph by glyph is gathered while its face
    // stays the same and goes out as one run of glyphs: the writer's cost
    // and the page's size go by the strings drawn more than by their
    // glyphs. Each glyph keeps the place the string drawn on its own would
    // give it; whatever could paint over text (a fill, a rule in another
    // colour) sends the run out first. Black rules of one pen and one
    // direction are gathered likewise, into one path.
    void gather(const GlyphFace& face, qreal x, qreal baseline);
    void drawGathered();
    void usePenForText();
    void drawLines();

    QPainter& m_painter;
    qreal m_dotsPerMm = 1;
    QSizeF m_sizeMm;
    QPointF m_originMm;
    bool m_gathers = false;
    mutable std::deque<Styled> m_fonts; // stays where it is as it grows
    mutable const Styled* m_lastStyled = nullptr;
    mutable std::vector<std::unique_ptr<GlyphFace>> m_faces;
    mutable GlyphFace* m_lastFace = nullptr;
    mutable std::vector<quint32> m_glyphs;
    mutable std::vector<qint32> m_advances;
    QRawFont m_runFont;
    std::vector<quint32> m_runGlyphs;
    std::vector<QPointF> m_runPositions;
    std::vector<QLineF> m_lines;
    qreal m_lineWidth = 0;
    QColor m_lineColor = Qt::black;
    bool m_linesHorizontal = false;
};

} // namespace tallivo::print
