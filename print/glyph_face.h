#pragma once

// A font of a form at its device's resolution, resolved once, with the glyph
// and advance of each character it draws looked up once. A form draws the
// same figures and captions thousands of times; drawn as strings, each
// would have its font looked up, be shaped and be measured again.

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QStringView>

#include <unordered_map>
#include <vector>

class QPaintDevice;

namespace tallivo::print {

// Positions in 64ths of a dot: the toolkit's own unit for glyphs, in which
// it adds up advances and places them, so text placed in it lands where the
// toolkit would put it.
using Fixed = qint32;
inline Fixed toFixed(qreal dots)
{
    return Fixed(dots * 64); // the toolkit truncates
}
inline qreal fromFixed(Fixed value)
{
    return qreal(value) / 64;
}

class GlyphFace {
public:
    // `checked`: a face of the same family and weight at another size,
    // whose check against the toolkit's layout holds for this one too (the
    // toolkit lays such text out the same way at every size).
    GlyphFace(const QFont& font, const QPaintDevice* device, const GlyphFace* checked = nullptr);

    const QFont& font() const { return m_font; }
    const QFontMetricsF& metrics() const { return m_metrics; }
    const QRawFont& rawFont() const { return m_raw; }
    // The metrics' figures, which it would look the font up for each time.
    qreal ascent() const { return m_ascent; }
    qreal descent() const { return m_descent; }
    qreal height() const { return m_height; }

    // Text the toolkit lays out as the face's glyphs of its characters one
    // by one, each at its own advance (the faces of a form ask it not to
    // shape what needs no shaping): true, with its glyphs and advances.
    // False for anything else (marks, scripts whose letters join or
    // reorder, characters the face lacks, a face that kerns), which goes to
    // the toolkit as before.
    bool plainGlyphs(QStringView text, std::vector<quint32>& glyphs, std::vector<Fixed>& advances);

private:
    struct Glyph {
        enum State : quint8 { Unknown, Plain, Shaped };
        quint32 index = 0;
        Fixed advance = 0;
        State state = Unknown;
    };
    const Glyph& glyph(char16_t c);
    Glyph lookUp(char16_t c) const;
    bool lookUp(QStringView text, std::vector<quint32>& glyphs, std::vector<Fixed>& advances);
    bool shapesAsLookedUp(const QPaintDevice* device);

    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_ascent = 0;
    qreal m_descent = 0;
    qreal m_height = 0;
    QRawFont m_raw;
    bool m_plain = false; // the face's text may be laid out here at all
    Glyph m_ascii[128];
    std::unordered_map<char16_t, Glyph> m_others;
};

} // namespace tallivo::print
