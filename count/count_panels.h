#pragma once

// Parts of the count window. Two show what the count leads to: the change
// to fetch for tomorrow's float (両替), and the shop's evening summed
// (店舗合計); each lays out figures worked out elsewhere and says what the
// user asked for, and the window answers. The third holds the window's parts
// on a screen too small for them.

#include "batch/count_history.h"
#include "core/cash_count.h"
#include "sheet/fee_source.h"

#include <QScrollArea>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QTableWidget;

namespace tallivo {

class ChangePanel : public QWidget {
    Q_OBJECT

public:
    explicit ChangePanel(QWidget* parent = nullptr);

    void setFeeSource(FeeSource source);
    const FeeSource& feeSource() const { return m_fees; }
    // The change; without tomorrow's float there is none to show.
    void showChange(const ChangeOrder& change, bool tomorrowGiven);

signals:
    void feeProfileWanted();

private:
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
    FeeSource m_fees;
};

class StorePanel : public QWidget {
    Q_OBJECT

public:
    explicit StorePanel(QWidget* parent = nullptr);

    void showTotal(const batch::StoreTotal& total);

signals:
    void printWanted();
    void pdfWanted();

private:
    QLabel* m_status = nullptr;
    QTableWidget* m_table = nullptr;
};

// The window's parts, scrolled where the window is smaller than they are: a
// laptop at 125 % or 150 % has less room than the count and its neighbours
// need, and none of them may be squeezed (every figure cell keeps the width
// of its largest value). The parts stand side by side while the room allows,
// one above the other when it does not, so that the window scrolls one way
// only; the part the keyboard moves into is scrolled into view.
class PartsArea : public QScrollArea {
    Q_OBJECT

public:
    explicit PartsArea(QWidget* parent = nullptr);

    // Where the window puts its parts, first the one that stays at the top left.
    QBoxLayout* parts() const { return m_parts; }

    // The parts' own size, as the window would have without the area.
    QSize sizeHint() const override;
    // The least room the parts take side by side, with a scroll bar's width
    // to spare (a screen too low for them takes that width for the bar).
    QSize sideBySide() const;
    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The parts side by side at their least, without room for a bar.
    QSize leastSideBySide() const;
    void arrange(const QSize& room);
    void reveal(QWidget* focused);

    QBoxLayout* m_parts = nullptr;
};

} // namespace tallivo
