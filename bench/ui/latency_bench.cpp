// Keystroke and Execute latency of the real window on the offscreen platform:
// a key event delivered to an entry until the regrouped text is painted, and
// a click on Execute until the twenty-two result labels are painted.

#include "ui/main_window.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

using namespace tallivo;

class SilentDesktop final : public Desktop {
public:
    void beep() override {}
    void endProgram() override {}
};

struct Window {
    SilentDesktop desktop;
    MainWindow window{desktop};
    Window()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window did not show");
    }
    QLineEdit* entry(int index) const
    {
        return window.findChild<QLineEdit*>(index == 0 ? QStringLiteral("txtKingaku")
                                                       : QStringLiteral("txtKingaku%1").arg(index));
    }
};

void BM_KeystrokeRegroupAndPaint(benchmark::State& state)
{
    Window w;
    QLineEdit* entry = w.entry(0);
    entry->setFocus();
    QTest::keyClicks(entry, QStringLiteral("1234567")); // "1,234,567"
    bool add = true;
    for (auto _ : state) {
        // Alternately the eighth digit and Backspace: each regroups the text.
        if (add)
            QTest::keyClick(entry, Qt::Key_8);
        else
            QTest::keyClick(entry, Qt::Key_Backspace);
        add = !add;
        entry->repaint();
    }
    if (entry->text().size() > 10)
        state.SkipWithError("entry overflowed");
}
BENCHMARK(BM_KeystrokeRegroupAndPaint)->Unit(benchmark::kMicrosecond);

void BM_ExecuteAndPaint(benchmark::State& state)
{
    Window w;
    for (int i = 0; i < kEntryCount; ++i)
        w.entry(i)->setText(QStringLiteral("99,999,999"));
    auto* execute = w.window.findChild<QPushButton*>(QStringLiteral("cmdJikko"));
    auto* clear = w.window.findChild<QLabel*>(QStringLiteral("lblKkingaku"));
    std::vector<QWidget*> panels;
    for (const char* name : {"Picture1", "Picture2", "Picture3"})
        panels.push_back(w.window.findChild<QWidget*>(QString::fromUtf8(name)));
    std::vector<QLabel*> resultLabels;
    for (QWidget* panel : panels) {
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->frameStyle() != 0)
                resultLabels.push_back(label);
        }
    }
    for (auto _ : state) {
        execute->click();
        for (QWidget* panel : panels)
            panel->repaint();
        state.PauseTiming();
        // Empty the labels so the next click changes all twenty-two again.
        for (QLabel* label : resultLabels)
            label->clear();
        state.ResumeTiming();
    }
    if (clear->text() != QStringLiteral("1,999,999,980") && !clear->text().isEmpty())
        state.SkipWithError("wrong total");
}
BENCHMARK(BM_ExecuteAndPaint)->Unit(benchmark::kMicrosecond);

// The floor: an empty paint of the same window, no event, no text change.
void BM_RepaintOnlyFloor(benchmark::State& state)
{
    Window w;
    for (auto _ : state)
        w.entry(0)->repaint();
}
BENCHMARK(BM_RepaintOnlyFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
