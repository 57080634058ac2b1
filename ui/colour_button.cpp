/*
 * Paints the whole button by hand in a fixed order: face and edge, caption, then focus frame.
 * Caption and focus frame share one rectangle, so they move together when the button goes down.
 */
#include "ui/colour_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace tallivo {

void ColourButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const bool down = isDown() || isChecked();
    qDrawWinButton(&painter, rect(), colours, down, &colours.brush(QPalette::Button));

    // A pressed face shows its caption a pixel down and to the right.
    const int shift = down ? 1 : 0;
    // The 2 pixels keep clear of the edge: a 100×30 button has a 96×26 face at (2, 2), or at (3,
    // 3) while down.
    const QRect face = rect().adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    painter.setFont(font());
    painter.setPen(
        colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(face, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(2, 2, -2, -2);
        focus.backgroundColor = colours.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace tallivo
