#pragma once

// The main window as the window tests meet it: built fresh, shown with the
// keyboard, its widgets found by their object names.

#include "tests/support/test_desktop.h"
#include "ui/main_window.h"
#include "ui/main_window_layout.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace tallivo::test {

class WindowFixture {
public:
    CountingDesktop desktop;
    MainWindow window{desktop};

    // Shows the window and waits until it has the keyboard.
    bool show() { return showActive(window); }

    QLineEdit* entry(int number) const { return findEntry(&window, number); }
    QLabel* label(const char* name) const
    {
        return window.findChild<QLabel*>(QString::fromUtf8(name));
    }
    QPushButton* button(const char* name) const
    {
        return window.findChild<QPushButton*>(QString::fromUtf8(name));
    }
    QCheckBox* nisen() const { return window.findChild<QCheckBox*>(QStringLiteral("chkNisen")); }

    // The twenty-two result texts, in the order a ResultView is shown.
    QStringList results() const
    {
        QStringList texts;
        for (const char* name : layout::kResultLabelNames)
            texts << label(name)->text();
        return texts;
    }
    bool resultsEmpty() const
    {
        const QStringList texts = results();
        return std::all_of(texts.begin(), texts.end(),
                           [](const QString& t) { return t.isEmpty(); });
    }
    QStringList entryTexts() const
    {
        QStringList texts;
        for (int n = 1; n <= kEntryCount; ++n)
            texts << entry(n)->text();
        return texts;
    }
    void typeInto(int number, const QString& keys) const
    {
        entry(number)->setFocus();
        QTest::keyClicks(entry(number), keys);
    }
};

// The texts a ResultView puts into the result labels, in the same order.
inline QStringList viewTexts(const ResultView& view)
{
    QStringList texts;
    for (int slot = 0; slot < kSlotCount; ++slot)
        texts << toQString(view.countText[slot]);
    texts << toQString(view.totalCountText);
    for (int slot = 0; slot < kSlotCount; ++slot)
        texts << toQString(view.amountText[slot]);
    texts << toQString(view.totalAmountText);
    return texts;
}

} // namespace tallivo::test
