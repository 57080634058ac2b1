/*
 * Keeps at most one count window: the menu action and direct callers both go through open(), which
 * builds or reuses it.
 */
#include "count/count_launcher.h"

#include "ui/window_place.h"

#include <QAction>

namespace tallivo {

CountLauncher::CountLauncher(CountDesk& desk, CountStorage storage, QObject* parent)
    : QObject(parent), m_desk(desk), m_storage(std::move(storage))
{
}

void CountLauncher::attach(QAction* openAction)
{
    connect(openAction, &QAction::triggered, this, [this] { open(); });
}

CountWindow* CountLauncher::open()
{
    if (!m_window) {
        m_window = new CountWindow(m_desk, m_storage);
        // Closing deletes the window and so clears the QPointer; the next open() builds another.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        keepOnScreen(m_window, QStringLiteral("count"));
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return m_window;
}

} // namespace tallivo
