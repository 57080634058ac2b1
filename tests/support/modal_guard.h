#pragma once

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tallivo::test {

// Any modal dialog but those of the Expected types is one a scripted answer
// should have taken: it is closed, so the test goes on, and its title kept in
// `unexpected` for the test to report.
template <typename... Expected> class ModalGuard : public QObject {
public:
    ModalGuard()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && !(qobject_cast<Expected*>(modal) || ...)) {
                unexpected << modal->windowTitle();
                modal->close();
            }
        });
        m_timer.start(100);
    }
    QStringList unexpected;

private:
    QTimer m_timer;
};

} // namespace tallivo::test
