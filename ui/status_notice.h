#pragma once

#include <QWidget>

class QStatusBar;

namespace tallivo {

// Says a status bar's messages to a screen reader as they appear. A status
// bar's own text is read only when the reader is asked for it, and on Qt 6.4
// the bridge drops alerts and announcements; what the desktop's reader speaks
// unasked is a notification inside a status bar coming into view. So this
// widget, laid over the bar's message and drawing nothing, carries the message
// as its name and is shown afresh for every message, hidden when the bar is
// cleared.
class StatusNotice : public QWidget {
    Q_OBJECT

public:
    explicit StatusNotice(QStatusBar* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present(const QString& message);
};

// Shows a message as QStatusBar::showMessage does, and says it again even
// when the bar already shows the same text (the bar itself ignores a repeat,
// but a second refusal is news to someone who cannot see the bar).
void showStatus(QStatusBar* bar, const QString& message, int timeout);

} // namespace tallivo
