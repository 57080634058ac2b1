#include "print/glyph_face.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tallivo::print {
namespace {

// Characters the toolkit takes one glyph each, left to right, in the
// scripts it does not shape when asked not to: printable, no marks, no
// right-to-left or embedding, none of the scripts whose letters join.
bool laidOutAlone(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        break;
    default:
        return false;
    }
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        return true;
    default:
        return false;
    }
}

// What the forms draw most: figures, their captions, kana and kanji.
const QString& probeText()
{
    static const QString text =
        QStringLiteral("No 0123456789,-－ 支給額合計（名）あいアイ　年月日");
    return text;
}

} // namespace

GlyphFace::GlyphFace(const QFont& font, const QPaintDevice* device, const GlyphFace* checked)
    : m_font(font), m_metrics(font, device), m_ascent(m_metrics.ascent()),
      m_descent(m_metrics.descent()), m_height(m_metrics.height()),
      m_raw(QRawFont::fromFont(QFont(font, device)))
{
    // Asked not to shape, the toolkit maps each character to its glyph and
    // its advance and does nothing else, save kerning from a legacy table
    // and spacing the font sets.
    m_plain = m_raw.isValid() && (font.styleStrategy() & QFont::PreferNoShaping) &&
              font.letterSpacing() == 0 && font.wordSpacing() == 0 &&
              font.capitalization() == QFont::MixedCase && m_raw.fontTable("kern").isEmpty() &&
              (checked ? checked->m_plain : shapesAsLookedUp(device));
}

bool GlyphFace::shapesAsLookedUp(const QPaintDevice* device)
{
    // What this face does is checked once against the toolkit's own layout
    // of a line of the forms' text, so that a toolkit that lays it out
    // otherwise only makes the forms slower.
    QString text;
    for (QChar c : probeText()) {
        if (glyph(c.unicode()).state == Glyph::Plain)
            text += c;
    }
    std::vector<quint32> glyphs;
    std::vector<Fixed> advances;
    if (!lookUp(text, glyphs, advances))
        return false;

    QTextLayout layout(text, m_font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return false;
    line.setLineWidth(1e6);
    layout.endLayout();
    std::vector<std::pair<Fixed, quint32>> laid;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
            laid.emplace_back(Fixed(std::lround(positions[i].x() * 64)), indexes[i]);
    }
    std::sort(laid.begin(), laid.end());
    if (laid.size() != glyphs.size())
        return false;
    Fixed x = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (laid[i].first != x || laid[i].second != glyphs[i])
            return false;
        x += advances[i];
    }
    return true;
}

GlyphFace::Glyph GlyphFace::lookUp(char16_t c) const
{
    Glyph glyph;
    glyph.state = Glyph::Shaped;
    const QChar ch(c);
    if (!laidOutAlone(ch))
        return glyph;
    quint32 index = 0;
    int count = 1;
    if (!m_raw.glyphIndexesForChars(&ch, 1, &index, &count) || count != 1 || index == 0)
        return glyph;
    QPointF advance;
    if (!m_raw.advancesForGlyphIndexes(&index, &advance, 1) || advance.y() != 0)
        return glyph;
    const qreal fixed = advance.x() * 64;
    if (fixed != std::round(fixed) || std::abs(fixed) > 1e7)
        return glyph;
    glyph.index = index;
    glyph.advance = Fixed(fixed);
    glyph.state = Glyph::Plain;
    return glyph;
}

const GlyphFace::Glyph& GlyphFace::glyph(char16_t c)
{
    Glyph& glyph = c < 128 ? m_ascii[c] : m_others[c];
    if (glyph.state == Glyph::Unknown)
        glyph = lookUp(c);
    return glyph;
}

bool GlyphFace::plainGlyphs(QStringView text, std::vector<quint32>& glyphs,
                            std::vector<Fixed>& advances)
{
    glyphs.clear();
    advances.clear();
    return m_plain && lookUp(text, glyphs, advances);
}

bool GlyphFace::lookUp(QStringView text, std::vector<quint32>& glyphs, std::vector<Fixed>& advances)
{
    for (QChar c : text) {
        const Glyph& glyph = this->glyph(c.unicode());
        if (glyph.state != Glyph::Plain)
            return false;
        glyphs.push_back(glyph.index);
        advances.push_back(glyph.advance);
    }
    return true;
}

} // namespace tallivo::print
