#include "ui/toolkit.h"

#include "resources/embedded_image.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tallivo {

void installFontSubstitutions()
{
    // fontconfig would answer these names with a Latin face whose digits are
    // proportional, so the substitution is set in Qt, before any lookup.
    QFont::insertSubstitutions(kGothicFamily, {QStringLiteral("IPAGothic"),
                                               QStringLiteral("Noto Sans Mono CJK JP"),
                                               QStringLiteral("Noto Sans CJK JP")});
    QFont::insertSubstitutions(kPGothicFamily,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

QFont japaneseFont(FontFace face, qreal points, bool underline)
{
    const QString& design = face == FontFace::Gothic ? kGothicFamily : kPGothicFamily;
    QStringList families = QFont::substitutes(design);
#ifdef _WIN32
    // Every Japanese Windows has the design faces, and finds them by name at
    // no cost; the installed substitutes stand in where they are missing.
    families.prepend(design);
#else
    // Asking for the design face by name would send Qt through fontconfig's
    // slow fallback search before it tries the substitutes, for every font;
    // the installed faces are asked for directly, the design name last.
    families.append(design);
#endif
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setUnderline(underline);
    // Digits and kana need no shaping; skipping it saves work on every layout.
    // An installed Japanese face holds every character the windows show, so
    // Qt need not gather fallback faces for it (a slow fontconfig search);
    // the users' text asks for them where it needs them (fontFor).
    static const bool haveJapaneseFace = [] {
        auto installed = [](const QString& design) {
#ifdef _WIN32
            if (QFontDatabase::hasFamily(design))
                return true;
#endif
            const QStringList faces = QFont::substitutes(design);
            return std::any_of(faces.begin(), faces.end(),
                               [](const QString& face) { return QFontDatabase::hasFamily(face); });
        };
        return installed(kGothicFamily) && installed(kPGothicFamily);
    }();
    font.setStyleStrategy(haveJapaneseFace
                              ? QFont::StyleStrategy(QFont::PreferNoShaping | QFont::NoFontMerging)
                              : QFont::PreferNoShaping);
    return font;
}

QFont withFallback(QFont font)
{
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    return font;
}

QFont fontFor(const QFont& font, const QString& text)
{
    if (!(font.styleStrategy() & QFont::NoFontMerging))
        return font;
    const auto beyondAscii = [](QChar c) { return c.unicode() >= 0x80; };
    if (std::none_of(text.begin(), text.end(), beyondAscii))
        return font;
    const QFontMetrics metrics(font);
    for (const char32_t character : text.toUcs4()) {
        if (character >= 0x80 && !metrics.inFontUcs4(character))
            return withFallback(font);
    }
    return font;
}

QFont fittedFont(const QFont& face, const QString& text, int room)
{
    auto width = [&text](const QFont& font) {
        return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
    };
    const qreal natural = width(face);
    if (text.isEmpty() || natural <= room || face.pointSizeF() <= 0)
        return face;
    // Glyph widths do not scale exactly with the size (hinting rounds them),
    // so the proportional size is a first guess, checked and stepped down.
    constexpr qreal kStep = 0.25;
    constexpr qreal kSmallest = 4;
    QFont fitted = face;
    qreal points = std::floor(face.pointSizeF() * std::max(room, 1) / natural / kStep) * kStep;
    points = std::max(points, kSmallest);
    fitted.setPointSizeF(points);
    while (points > kSmallest && width(fitted) > room) {
        points -= kStep;
        fitted.setPointSizeF(points);
    }
    return fitted;
}

void setBackground(QWidget* widget, QColor color)
{
    QPalette palette = widget->palette();
    // Only the window role: children such as entries keep their own base.
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget* widget, QColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QPixmap pixmapOf(const images::EmbeddedImage& image)
{
    // The words are the pixels as QImage keeps them; nothing is decoded.
    const QImage pixels(reinterpret_cast<const uchar*>(image.pixels), image.width, image.height,
                        image.width * 4, QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(pixels);
}

void SystemDesktop::beep()
{
    QApplication::beep();
}

void SystemDesktop::endProgram()
{
    // exit(), unlike quit(), does not ask the windows to close first.
    QCoreApplication::exit(0);
}

} // namespace tallivo
