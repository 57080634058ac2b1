#include "ui/status_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QStatusBar>

namespace tallivo {
namespace {

QAccessibleInterface* noticeInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String(StatusNotice::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

StatusNotice::StatusNotice(QStatusBar* bar) : QWidget(bar)
{
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(noticeInterface), true);
    setObjectName(QStringLiteral("statusNotice"));
    // Over the bar's message, so that a reader's pointer or magnifier finds it
    // there, but the clicks and the size grip stay the bar's.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(bar->rect());
    bar->installEventFilter(this);
    connect(bar, &QStatusBar::messageChanged, this, &StatusNotice::present);
    hide();
}

void StatusNotice::present(const QString& message)
{
    // Hidden first: a reader speaks a notification as it comes into view.
    hide();
    if (message.isEmpty())
        return;
    setAccessibleName(message);
    lower();
    show();
}

bool StatusNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

void showStatus(QStatusBar* bar, const QString& message, int timeout)
{
    if (bar->currentMessage() == message)
        bar->clearMessage();
    bar->showMessage(message, timeout);
}

} // namespace tallivo
