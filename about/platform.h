#pragma once

// What the About box needs of the desktop: keeping a window above the others,
// and handing a web address to the desktop's browser.

#include <QUrl>

class QWidget;

namespace tallivo {

// Keeps a window above all others, position and size unchanged. Must be called
// before the window is first shown: changing the flag on a visible window
// hides it.
void keepAbove(QWidget* window);

// Only http and https addresses are ever handed to the desktop.
bool isWebAddress(const QUrl& url);

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Asks the desktop to show the address in a browser; false when it cannot.
    virtual bool open(const QUrl& url) = 0;
};

// The desktop's own handler for web addresses (xdg-open or the portal).
class SystemUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace tallivo
