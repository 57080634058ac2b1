#pragma once

#include "core/calculation.h"
#include "ui/main_window_layout.h"

#include <QClipboard>
#include <QMainWindow>

#include <array>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace tallivo {

class AmountEntry;
class Desktop;
class FigureLabel;

// The program's working window: twenty amount entries, the result display for
// the ten denominations and the totals, Execute, Clear and Exit, the 2,000 yen
// switch, and the menu item that opens the About box.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(Desktop& desktop, QWidget* parent = nullptr);

    // The menu item "バージョン情報"; the About box attaches itself to it.
    QAction* infoAction() const { return m_info; }
    // The menu item beside it that opens the payroll sheet, attached likewise.
    QAction* sheetAction() const { return m_sheet; }
    // Ctrl+P, with no menu item of its own; the printing attaches itself to it.
    QAction* printAction() const { return m_print; }
    // The menu item 「現金を数える」; the count window attaches itself to it.
    QAction* countAction() const { return m_count; }

    EntryTexts entryTexts() const;
    bool includeNisen() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanels();
    void buildEntries();
    void buildResults();
    void buildCommands();
    void buildFocusOrder();

    void execute();
    void clear();
    void switchNisen();
    void pasteInto(int entryIndex, QClipboard::Mode mode);

    void copyResults();
    void showResults(const ResultView& view);
    void clearResults();
    void setResultText(int index, const QString& text);

    Desktop& m_desktop;
    QAction* m_info = nullptr;
    QAction* m_sheet = nullptr;
    QAction* m_print = nullptr;
    QAction* m_count = nullptr;
    std::array<QFrame*, 5> m_panels{};
    std::array<AmountEntry*, kEntryCount> m_entries{};

    // In the order a ResultView is shown (see layout::kResultLabelNames).
    std::array<FigureLabel*, layout::kResultLabelCount> m_results{};
    std::array<QString, layout::kResultLabelCount> m_resultMeanings;
    ResultView m_shown; // what the result labels show now

    std::array<QPushButton*, 3> m_buttons{};
    QCheckBox* m_nisen = nullptr;
    QLabel* m_nisenLabel = nullptr;
    QLabel* m_logo = nullptr;
};

} // namespace tallivo
