#pragma once

#include "toolkit.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tallivo::test {

// Counts what the window asks of the desktop.
class CountingDesktop final : public Desktop {
public:
    void beep() override { ++beeps; }
    void endProgram() override { ++ends; }
    int beeps = 0;
    int ends = 0;
};

// Shows a window and waits until it has the keyboard.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace tallivo::test
