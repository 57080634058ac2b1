#pragma once

// The thin layer between the program and Qt: units, colours and fonts as the
// window tables give them, and the two things the windows ask of the desktop.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>

class QPixmap;
class QWidget;

namespace tallivo {

namespace images {
struct EmbeddedImage;
}

// Positions and sizes are kept in twips; Qt's device-independent pixels are
// 15 twips each (96 dpi), and Qt scales them on high-DPI screens.
inline constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips)
{
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect toPixels() const { return QRect(px(left), px(top), px(width), px(height)); }
};

constexpr QRgb rgb(int r, int g, int b)
{
    return 0xff000000u | (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b);
}

// The two Japanese Gothic faces the windows are designed in: fixed-pitch and
// proportional. They are substituted by the installed Japanese Gothic fonts.
enum class FontFace { Gothic, PGothic };

inline const QString kGothicFamily = QStringLiteral("ＭＳ ゴシック");
inline const QString kPGothicFamily = QStringLiteral("ＭＳ Ｐゴシック");

// Maps the design faces onto IPA Gothic, with Noto Sans CJK JP behind it.
// Call once, after the application object exists and before any window.
void installFontSubstitutions();

QFont japaneseFont(FontFace face, qreal points, bool underline = false);

// The Japanese face draws every character the program writes, so its fonts
// use no other faces: looking the others up costs start-up time. The users'
// own text (a name from a file) may hold a character it lacks, an emoji or
// 𠮷, which another installed face then draws rather than a box:
//  - fontFor: the font as it is when its face holds every character of
//    `text`, else the same font drawing the rest from other faces, for text
//    drawn as the window starts (the sheet's cells);
//  - withFallback: the font drawing from other faces whatever its own lacks,
//    for a widget shown later (a message, a file's lines listed), where the
//    other faces are looked up only once it is drawn.
QFont fontFor(const QFont& font, const QString& text);
QFont withFallback(QFont font);

// The face as it is when `text` fits in `room` pixels; otherwise the same face
// at the largest size, in quarter points, at which it does. A figure shown
// in part reads as another figure, so the text is made smaller, never cut.
QFont fittedFont(const QFont& face, const QString& text, int room);

// A widget's figure in its own face, or in that face made smaller by
// fittedFont where the figure is wider than its room. The face the widget is
// given (by the program, a style or the desktop) stays its own; the faces
// fitted from it do not replace it.
class FittedFace {
public:
    explicit FittedFace(QWidget& widget);

    // From the widget's changeEvent, on a change of its font.
    void fontChanged(const QString& text, int room);
    // Whenever the figure or the room changes.
    void fit(const QString& text, int room);

private:
    QWidget& m_widget;
    QFont m_face; // as given, before any fitting
    bool m_fitting = false;
};

// The style the application chose, with the few icons it would read from
// image files at start-up drawn by code instead. Call once, after the
// application object exists and before any window.
void installProgramStyle();

// Fills a widget's background with a colour of its own.
void setBackground(QWidget* widget, QColor color);
void setForeground(QWidget* widget, QColor color);

// One of the images compiled into the program, ready to draw.
QPixmap pixmapOf(const images::EmbeddedImage& image);

inline QString toQString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::string toStdString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// What the main window asks of the desktop. Tests count the calls instead.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void beep() = 0;
    // Ends the program at once; no close or unload events follow.
    virtual void endProgram() = 0;
};

class SystemDesktop final : public Desktop {
public:
    void beep() override;
    void endProgram() override;
};

} // namespace tallivo
