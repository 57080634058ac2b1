#include "ui/toolkit.h"

#include "resources/embedded_image.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tallivo {
namespace {

// Every menu bar asks its style for the icon of its overflow button as it is
// built, and Fusion draws the frame of a group box from a picture. Both are
// read from PNG files, and finding the reader for one loads and asks every
// image plugin installed (a JPEG decoder among them) before the first window
// has shown. The same chevrons and frame drawn by code need none of them.
class ProgramStyle final : public QProxyStyle {
public:
    explicit ProgramStyle(const QString& base)
        : QProxyStyle(base),
          m_fusion(baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0)
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameGroupBox && m_fusion)
            drawGroupBoxFrame(option, painter, widget);
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton &&
            icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        const bool down = icon == SP_ToolBarVerticalExtensionButton;
        const bool rightToLeft =
            option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        // The text's colour, faded, as the toolkit's own picture draws them.
        QColor ink =
            (option ? option->palette : QGuiApplication::palette()).color(QPalette::ButtonText);
        ink.setAlphaF(0.6);
        QIcon chevrons;
        for (const qreal scale : {1.0, 2.0})
            chevrons.addPixmap(drawChevrons(down, rightToLeft, ink, scale));
        return chevrons;
    }

private:
    // Fusion's picture: a hairline of translucent grey with rounded corners
    // round a faint shade, below the title.
    void drawGroupBoxFrame(const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
    {
        constexpr int kTopMargin = 3; // Fusion's, under the title
        const auto* box = qobject_cast<const QGroupBox*>(widget);
        const int top =
            box && !box->isCheckable() && box->title().isEmpty()
                ? kTopMargin
                : std::max(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()) +
                      kTopMargin;
        const QRectF frame =
            QRectF(option->rect.adjusted(0, top, 0, 0)).adjusted(1.5, 1.5, -0.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QColor(0x75, 0x75, 0x75, 0x32));
        painter->setBrush(QColor(0, 0, 0, 3));
        painter->drawRoundedRect(frame, 2, 2);
        painter->restore();
    }

    // Two chevrons pointing on, as the overflow of a bar is drawn everywhere.
    static QPixmap drawChevrons(bool down, bool rightToLeft, const QColor& ink, qreal scale)
    {
        QPixmap pixmap(QSize(16, 16) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (down) {
            painter.translate(16, 0);
            painter.rotate(90);
        } else if (rightToLeft) {
            painter.translate(16, 0);
            painter.scale(-1, 1);
        }
        for (const qreal x : {4.0, 8.5}) {
            const QPointF chevron[] = {{x, 4.5}, {x + 3.5, 8}, {x, 11.5}};
            painter.drawPolyline(chevron, 3);
        }
        return pixmap;
    }

    bool m_fusion = false;
};

} // namespace

void installProgramStyle()
{
    // By name, so that -style and the platform's choice still hold: the
    // application deletes its own style when it takes the new one.
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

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
        auto installed = [](const QString& family) {
#ifdef _WIN32
            if (QFontDatabase::hasFamily(family))
                return true;
#endif
            const QStringList faces = QFont::substitutes(family);
            return std::any_of(faces.begin(), faces.end(), [](const QString& substitute) {
                return QFontDatabase::hasFamily(substitute);
            });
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

FittedFace::FittedFace(QWidget& widget) : m_widget(widget), m_face(widget.font()) {}

void FittedFace::fontChanged(const QString& text, int room)
{
    if (m_fitting)
        return;
    m_face = m_widget.font();
    fit(text, room);
}

void FittedFace::fit(const QString& text, int room)
{
    const QFont fitted = fittedFont(m_face, text, room);
    if (fitted == m_widget.font())
        return;
    m_fitting = true;
    m_widget.setFont(fitted);
    m_fitting = false;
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
