#pragma once

#include "count/count_window.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace tallivo {

// Opens the count window from a menu item (the main window's 「現金を数える」)
// or at start: one window, raised when it is already open, built when it is
// first asked for.
class CountLauncher : public QObject {
    Q_OBJECT

public:
    CountLauncher(CountDesk& desk, CountStorage storage, QObject* parent = nullptr);

    void attach(QAction* openAction);
    CountWindow* open();
    CountWindow* window() const { return m_window; }

private:
    CountDesk& m_desk;
    CountStorage m_storage;
    QPointer<CountWindow> m_window;
};

} // namespace tallivo
