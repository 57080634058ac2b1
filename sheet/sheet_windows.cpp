/*
 * Creates sheet windows through one function, make(), and tracks them in a list of guarded
 * pointers, oldest first. A window deletes itself when closed and its entry turns null; make()
 * prunes such entries, and windows() filters them out for the methods that show or close sheets.
 * Recovered autosave copies get their windows the same way.
 */
#include "sheet/sheet_windows.h"

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QScreen>

namespace tallivo {

SheetWindows::SheetWindows(SheetPrompts& prompts, std::chrono::milliseconds autosaveIdle,
                           QObject* parent)
    : QObject(parent), m_prompts(prompts), m_autosaveIdle(autosaveIdle)
{
}

SheetWindows::~SheetWindows()
{
    // Entries of windows already closed are null, and deleting null does nothing.
    for (const QPointer<SheetWindow>& window : m_windows)
        delete window.data();
}

void SheetWindows::attach(MainWindow& mainWindow)
{
    connect(mainWindow.sheetAction(), &QAction::triggered, this, &SheetWindows::showSheet);
}

SheetWindow* SheetWindows::make()
{
    auto* window = new SheetWindow(m_prompts, m_autosaveIdle, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Pruning has to come before back() is used below, which would otherwise dereference a null
    // last entry. With the last window at (100, 80), the new one goes to (132, 112).
    std::erase_if(m_windows, [](const QPointer<SheetWindow>& w) { return w.isNull(); });
    // A new window steps down from the last one so both can be seen.
    if (!m_windows.empty() && m_windows.back()->isVisible())
        window->move(m_windows.back()->pos() + QPoint(32, 32));
    m_windows.emplace_back(window);
    return window;
}

SheetWindow* SheetWindows::newSheet()
{
    SheetWindow* window = make();
    window->show();
    window->activateWindow();
    return window;
}

SheetWindow* SheetWindows::openSheet(const QString& path, bool askColumns)
{
    SheetWindow* window = make();
    window->show();
    window->activateWindow();
    window->openFile(path, askColumns);
    return window;
}

void SheetWindows::showSheet()
{
    const std::vector<SheetWindow*> open = windows();
    if (open.empty()) {
        newSheet();
        return;
    }
    // The newest window, not the one last used; showNormal() also brings it back from minimized.
    SheetWindow* window = open.back();
    window->showNormal();
    window->raise();
    window->activateWindow();
}

std::vector<SheetWindow*> SheetWindows::windows() const
{
    std::vector<SheetWindow*> open;
    for (const QPointer<SheetWindow>& window : m_windows) {
        if (window)
            open.push_back(window.data());
    }
    return open;
}

bool SheetWindows::closeAll()
{
    // Stops at the first refusal: if the second of three stays open, the first has been closed and
    // the third is not asked.
    for (SheetWindow* window : windows()) {
        if (!window->close())
            return false;
    }
    return true;
}

void SheetWindows::openNewSheet()
{
    newSheet();
}

void SheetWindows::quitSheets()
{
    if (closeAll())
        QApplication::closeAllWindows();
}

int SheetWindows::offerRecovery(QWidget* parent)
{
    const std::vector<RecoveredSheet> sheets = autosave::orphans();
    if (sheets.empty())
        return 0;
    switch (m_prompts.offerRecovery(parent, sheets)) {
    case RecoveryAnswer::Later:
        return 0;
    case RecoveryAnswer::Discard:
        for (const RecoveredSheet& sheet : sheets)
            autosave::remove(sheet.id);
        return 0;
    case RecoveryAnswer::Restore:
        break;
    }
    // Counts only the sheets whose restore() succeeds: two out of three gives 2.
    int restored = 0;
    for (const RecoveredSheet& sheet : sheets) {
        SheetWindow* window = make();
        window->show();
        if (window->restore(sheet))
            ++restored;
    }
    return restored;
}

} // namespace tallivo
