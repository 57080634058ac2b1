#pragma once

// Every window opens inside the screen it opens on, whatever its size and the
// screen's scaling, and comes back where the user left it while that place is
// still on a screen.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tallivo {

// What a window asks for, in the screens' device-independent pixels.
struct WindowRequest {
    QSize size;    // its client area as it would be
    QSize minimum; // the smallest client area it allows
    QMargins frame;
    std::optional<QRect> stored;    // the client area it had when last seen
    std::optional<QPoint> position; // the frame's corner the program chose
    QRect anchor;                   // the frame of the window it opens from
};

// The client area a window is given. The stored one, if its frame still lies
// wholly on one of the screens; otherwise the window goes on the screen its
// stored place, its chosen position or its anchor overlaps most (`home` when
// none does), no larger than that screen, centred on the anchor (or the
// screen) unless a place was stored or chosen, and moved wholly inside. A
// window whose minimum is larger than the screen keeps its top left corner,
// title bar and menus in view.
QRect placeWindow(const WindowRequest& request, const std::vector<QRect>& screens,
                  const QRect& home);

// Places `window` by placeWindow each time it is shown and remembers its place
// and size (and whether it was maximised) under `key` in the settings.
void keepOnScreen(QWidget* window, const QString& key);

} // namespace tallivo
