#pragma once

#include "sheet/autosave.h"
#include "sheet/sheet_prompts.h"
#include "sheet/sheet_window.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <vector>

namespace tallivo {

class MainWindow;

// The program's payroll sheets: opened from the main window's menu item or
// the command line, each in a window of its own, closed together when the
// program ends (each asking about its unsaved changes first).
class SheetWindows : public QObject, private SheetHost {
    Q_OBJECT

public:
    explicit SheetWindows(SheetPrompts& prompts,
                          std::chrono::milliseconds autosaveIdle = Autosave::kDefaultIdle,
                          QObject* parent = nullptr);
    ~SheetWindows() override;

    // The main window's 一括計算 item brings a sheet to the front, or opens one.
    void attach(MainWindow& mainWindow);

    SheetWindow* newSheet();
    // Opens the file in a new window; the window stays empty if it cannot be read.
    SheetWindow* openSheet(const QString& path, bool askColumns = false);
    void showSheet();

    // Asks each sheet with unsaved changes; false when the user kept one open.
    bool closeAll();
    // Offers what the autosave kept of sheets whose program was killed;
    // gives the number of sheets restored.
    int offerRecovery(QWidget* parent = nullptr);

    std::vector<SheetWindow*> windows() const;

private:
    SheetWindow* make();
    void openNewSheet() override;
    void quitSheets() override;

    SheetPrompts& m_prompts;
    std::chrono::milliseconds m_autosaveIdle;
    std::vector<QPointer<SheetWindow>> m_windows;
};

} // namespace tallivo
