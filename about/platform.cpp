/*
 * Sets the stay-on-top flag on windows, and passes an address to the desktop only after checking
 * it.
 */
#include "about/platform.h"

#include <QDesktopServices>
#include <QWidget>

namespace tallivo {

void keepAbove(QWidget* window)
{
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

bool isWebAddress(const QUrl& url)
{
    // QUrl stores the scheme in lower case, so "HTTPS" passes too.
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool SystemUrlOpener::open(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace tallivo
