/*
 * Puts a window back where it was last and keeps it within the screens there are now.
 * keepOnScreen() hangs a WindowKeeper on the window as an event filter; when the program shows the
 * window, the keeper gathers a WindowRequest from the settings, the opener and the window itself,
 * and placeWindow() works out the client rectangle from it. Later moves and resizes are saved
 * after a pause, and hiding saves at once. m_shown separates the first showing, which reads the
 * settings, from later ones, which use the window's present geometry.
 */
#include "ui/window_place.h"

#include "ui/settings.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tallivo {
namespace {

// The area is 64-bit, as the product of two int sides could overflow; rectangles that do not meet
// give 0.
qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Moves `frame` inside `screen`; where it is larger, its top left stays in view.
QRect movedInside(QRect frame, const QRect& screen)
{
    // QRect::right() is left + width - 1, hence the + 1. The outer max() wins when the frame is
    // wider than the screen, which keeps the left edge in view.
    frame.moveLeft(
        std::max(screen.left(), std::min(frame.left(), screen.right() + 1 - frame.width())));
    frame.moveTop(
        std::max(screen.top(), std::min(frame.top(), screen.bottom() + 1 - frame.height())));
    return frame;
}

} // namespace

// Works on frames and gives back the client area. With no margins, a 1920x1040 screen at 0,0 and a
// stored 400x300 at 1800,100, the screen does not contain the rectangle but overlaps it by
// 120x300, so it is chosen and the left edge moves to 1920 - 400 = 1520; the top stays at 100.
QRect placeWindow(const WindowRequest& request, const std::vector<QRect>& screens,
                  const QRect& home)
{
    const QMargins& frame = request.frame;
    if (request.stored) {
        const QRect stored = request.stored->marginsAdded(frame);
        for (const QRect& screen : screens) {
            if (screen.contains(stored))
                return *request.stored;
        }
    }

    QSize size = request.stored ? request.stored->size() : request.size;
    QRect reference = request.anchor;
    if (request.position)
        reference = QRect(*request.position, size.grownBy(frame));
    else if (request.stored)
        reference = request.stored->marginsAdded(frame);
    // Null when no screen is touched; on a tie the earlier screen wins.
    auto mostOverlapped = [&screens](const QRect& rect) -> const QRect* {
        const QRect* best = nullptr;
        qint64 bestArea = 0;
        for (const QRect& screen : screens) {
            if (const qint64 area = overlap(screen, rect); area > bestArea) {
                best = &screen;
                bestArea = area;
            }
        }
        return best;
    };
    const QRect* chosen = mostOverlapped(reference);
    // Settled before the fallback to the anchor's screen: a position that lies off every screen is
    // dropped, and the window is centred instead.
    const bool placed = chosen && (request.position || request.stored);
    if (!chosen)
        chosen = mostOverlapped(request.anchor);
    const QRect screen = chosen ? *chosen : home;

    const QSize room = screen.size().shrunkBy(frame);
    // The minimum is applied last, so it wins over the screen's room; the result may be larger
    // than the screen.
    size = size.boundedTo(room).expandedTo(request.minimum);
    QRect outer(QPoint(), size.grownBy(frame));
    if (placed)
        outer.moveTopLeft(reference.topLeft());
    else if (!request.anchor.isEmpty() && overlap(screen, request.anchor) > 0)
        outer.moveCenter(request.anchor.center());
    else
        outer.moveCenter(screen.center());
    return movedInside(outer, screen).marginsRemoved(frame);
}

namespace {

QSettings& placeSettings()
{
    static QSettings settings = settingsFile(SettingsFile::Program);
    return settings;
}

// Watches one window: places it when it is shown, notes where it is.
class WindowKeeper final : public QObject {
public:
    WindowKeeper(QWidget* window, const QString& key)
        : QObject(window), m_window(window), m_key(QStringLiteral("windows/") + key)
    {
        m_save.setSingleShot(true);
        // Each further move or resize restarts the timer, so a drag is written once, half a second
        // after it pauses.
        m_save.setInterval(500);
        connect(&m_save, &QTimer::timeout, this, &WindowKeeper::save);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show comes from the window system, such as a restore from the taskbar,
            // and leaves the place alone.
            if (!event->spontaneous())
                place();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // m_shown is still false while place() first sets the geometry, so those events start
            // no save.
            if (m_shown && m_window->isVisible() && !m_window->isMinimized())
                m_save.start();
            break;
        case QEvent::Hide:
            // Closed, or destroyed while shown (the program ending): the
            // last place is noted while the window is still whole.
            if (!event->spontaneous() && m_shown)
                save();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The frame around the window's client area: its own when the platform
    // knows it, else that of a window already shown (they share one style).
    QMargins frameMargins() const
    {
        if (const QWindow* handle = m_window->windowHandle();
            handle && !handle->frameMargins().isNull())
            return handle->frameMargins();
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other != m_window && other->isVisible() && other->windowHandle() &&
                !other->windowHandle()->frameMargins().isNull())
                return other->windowHandle()->frameMargins();
        }
        return {};
    }

    void place()
    {
        WindowRequest request;
        request.size = m_window->size();
        request.minimum = m_window->minimumSize().expandedTo(m_window->minimumSizeHint());
        request.frame = frameMargins();
        const bool maximised =
            !m_shown && placeSettings().value(m_key + QStringLiteral("/maximized")).toBool();
        // Asked first because the setGeometry() below sets WA_Moved too. On a first showing, that
        // attribute means the program chose a position: it is kept, and just the size comes from
        // the settings.
        if (m_shown) {
            // Shown again: where it was, if that is still on a screen.
            request.stored = m_window->geometry();
        } else if (m_window->testAttribute(Qt::WA_Moved)) {
            request.position = m_window->pos();
            const QRect stored =
                placeSettings().value(m_key + QStringLiteral("/geometry")).toRect();
            if (stored.isValid())
                request.size = stored.size();
        } else if (const QRect stored =
                       placeSettings().value(m_key + QStringLiteral("/geometry")).toRect();
                   stored.isValid()) {
            request.stored = stored;
        }
        const QWidget* opener = m_window->parentWidget() ? m_window->parentWidget()->window()
                                                         : QApplication::activeWindow();
        if (opener && opener != m_window && opener->isVisible())
            request.anchor = opener->frameGeometry();

        std::vector<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->availableGeometry());
        // The screen under the pointer serves when neither the window's old place nor its opener
        // picks one.
        const QScreen* homeScreen = QGuiApplication::screenAt(QCursor::pos());
        if (!homeScreen)
            homeScreen = QGuiApplication::primaryScreen();
        const QRect home = homeScreen ? homeScreen->availableGeometry() : QRect(0, 0, 800, 600);

        const QRect placed = placeWindow(request, screens, home);
        m_window->setGeometry(placed);
        // Some platforms (X11 without a window manager) map a window where
        // it was before this; once it is shown it is put where it belongs.
        QTimer::singleShot(0, this, [this, placed] {
            if (m_window->isVisible() && !m_window->isMaximized() && m_window->geometry() != placed)
                m_window->setGeometry(placed);
        });
        // After setGeometry(), so that un-maximising returns the window to the rectangle just
        // worked out.
        if (maximised)
            m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
        m_shown = true;
    }

    void save()
    {
        m_save.stop();
        QSettings& settings = placeSettings();
        // normalGeometry() is the place without maximising, so a maximised window does not store
        // the full screen as its size.
        settings.setValue(m_key + QStringLiteral("/geometry"), m_window->normalGeometry());
        settings.setValue(m_key + QStringLiteral("/maximized"), m_window->isMaximized());
    }

    QWidget* m_window;
    QString m_key;
    QTimer m_save;
    bool m_shown = false;
};

} // namespace

void keepOnScreen(QWidget* window, const QString& key)
{
    // The window is the keeper's parent and deletes it. Call this before the window is first
    // shown, or that showing is not placed, and give each window its own key, as windows sharing
    // one overwrite each other's place.
    new WindowKeeper(window, key);
}

} // namespace tallivo
