#pragma once

#include "ui/toolkit.h"

#include <QApplication>
#include <QLineEdit>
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

// Entry 1 is txtKingaku, entry 2 txtKingaku1, and so on to txtKingaku19.
inline QLineEdit* findEntry(const QWidget* window, int number)
{
    const QString name =
        number == 1 ? QStringLiteral("txtKingaku") : QStringLiteral("txtKingaku%1").arg(number - 1);
    return window->findChild<QLineEdit*>(name);
}

// Shows a window and waits until it has the keyboard.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace tallivo::test
