#pragma once

#include "batch/payroll_list.h"
#include "sheet/sheet_columns.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QUndoStack;

namespace tallivo {

// One cell's change to a row, for an undo.
struct RowChange {
    int row = 0;
    batch::PayrollEntry before;
    batch::PayrollEntry after;
};

// An amount typed or pasted into a cell, read by the program's one rule.
struct CellAmount {
    std::optional<Amount> amount; // nothing: refused
    QString refusal;              // why, for the status bar
};
CellAmount readCellAmount(const QString& text);

// Figures as the sheet shows them: grouped by thousands, zero as 0.
QString groupedFigure(std::int64_t value);

// What the sheet pays every row by: its default rule, and the stock when it
// has one. Saved with the sheet; changed as one command.
struct SheetSettings {
    CashRule defaultRule;
    std::optional<CashStock> stock;
    // The cash part of a payment by transfer where the file gives only the
    // net pay (端数支給): what a file is opened with, and what re-splits the
    // rows the file did not split itself.
    batch::CashPartRule cashPart = {};

    friend bool operator==(const SheetSettings&, const SheetSettings&) = default;
};

// The pieces of a denomination as the sheet's texts name them: "千円 3 枚".
QString piecesText(const AmountBreakdown& pieces);

// The payroll list as a table: a row per person, the columns of
// sheetColumns(). Names, amounts and rules are edited; a cell edited in a view
// becomes a command on the undo stack, and the commands make their changes
// through the functions below, which tell the views.
//
// With a stock, a change pays the rows after it again (PayrollList): the
// first step at once, the rest in steps between events, so a long list keeps
// the window responsive. Until it is done the rows still to pay show their
// earlier pieces in grey and the totals stay those of the last whole payment.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // How long one step of paying rows again may hold the event loop (each
    // step pays one batch of rows at least).
    static constexpr std::chrono::milliseconds kStepTime{12};

    explicit SheetModel(QObject* parent = nullptr);

    const batch::PayrollList& list() const { return m_list; }
    // The sheet's columns, then the other columns of the file it was read from.
    const std::vector<SheetColumn>& columns() const { return m_columns; }
    const SheetColumn& column(int column) const { return m_columns[std::size_t(column)]; }
    void setUndoStack(QUndoStack* stack) { m_undo = stack; }
    QUndoStack* undoStack() const { return m_undo; }
    void setFonts(const QFont& names, const QFont& figures);
    const QFont& nameFont() const { return m_nameFont; }
    const QFont& figureFont() const { return m_figureFont; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // A cell as copied to a spreadsheet, in UTF-8: figures as plain digits.
    std::string copyText(int row, int column) const;
    // A cell's text as it is shown, in UTF-8, for finding and sorting: the
    // copy's text, a rule in words. It only reads, so a worker may ask.
    std::string shownText(int row, int column) const;
    // Whether the 2,000 yen note's cells are greyed: no rule uses it.
    bool nisenColumnOff() const { return !m_list.nisenColumn(); }

    void applyChanges(const std::vector<RowChange>& changes, bool undoing);
    void insertEntries(int row, const std::vector<batch::PayrollEntry>& entries);
    std::vector<batch::PayrollEntry> removeEntries(int row, int count);
    void moveEntries(int from, int count, int to);
    // The rows in a new order: row `at` becomes the row that was order[at].
    void permuteRows(const std::vector<int>& order);
    void assign(const std::vector<batch::PayrollEntry>& entries);
    // A list of the sheet's own: its rows and the settings it came with, and
    // the file they keep their records in (none for a typed list).
    void load(const std::vector<batch::PayrollEntry>& entries, const SheetSettings& settings,
              std::shared_ptr<const batch::SourceFile> source = nullptr);
    // A list read from a file, with its settings and its source (readPayrollList).
    void load(batch::PayrollList list, const batch::CashPartRule& cashPart);

    SheetSettings settings() const { return {m_list.defaultRule(), m_list.stock(), m_cashPart}; }
    // The rows' new cash and transfer under another cash part rule: those the
    // file did not split and whose 支払区分 is not cash, as changes to make.
    std::vector<RowChange> cashPartChanges(const batch::CashPartRule& rule) const;
    // Who is paid how, as of the last change; and whether any row says.
    const batch::PaymentTally& payments() const { return m_settled.payments; }
    bool hasPayments() const { return m_settled.hasPayments; }
    // The rows that are people (batch::PayrollList::isPerson), as last settled.
    int people() const { return m_settled.people; }
    void applySettings(const SheetSettings& settings);

    // Paying rows again after a change to a list with a stock.
    bool serving() const { return !m_list.upToDate(); }
    // Pays the rest at once (before printing, say).
    void finishServing();
    void setStepTime(std::chrono::milliseconds time) { m_stepTime = time; }
    // The totals as shown: the last whole payment's while rows are paid again.
    const WideTally& shownTally() const;
    // Rows that take pieces from the bank, and those among them the stock
    // could pay only with more than 20 coins of a kind.
    std::int64_t rowsShortOfStock() const { return m_settled.shortRows; }
    std::int64_t rowsKeptToTheCoinLimit() const { return m_settled.coinLimitRows; }
    std::int64_t unpayableRows() const { return m_settled.unpayableRows; }
    std::int64_t rowsOverLegalTender() const { return m_settled.overLegalTenderRows; }

signals:
    void totalsChanged();
    // While rows are paid again: how far it is; done == total when finished.
    void servingProgress(int done, int total);
    // The default rule or the stock changed.
    void settingsChanged();
    // An amount typed into a cell was not taken; the cell keeps its value.
    void editRefused(const QString& reason);
    // Where an undo command's change is, so the view can show it.
    void changeShown(int firstRow, int lastRow, int column);

private:
    struct Settled {
        WideTally tally;
        std::int64_t shortRows = 0;
        std::int64_t unpayableRows = 0;
        std::int64_t overLegalTenderRows = 0;
        std::int64_t coinLimitRows = 0;
        batch::PaymentTally payments;
        bool hasPayments = false;
        int people = 0;
    };

    QVariant display(const QModelIndex& index) const;
    QVariant toolTip(const QModelIndex& index) const;
    // After a change: pays what it made pending, or takes the figures.
    void serve();
    void step();
    void settle();
    void rowsChanged(int first, int last);
    void rebuildColumns();

    batch::PayrollList m_list;
    std::vector<SheetColumn> m_columns = sheetColumns();
    QUndoStack* m_undo = nullptr;
    QFont m_nameFont;
    QFont m_figureFont;
    QTimer m_stepTimer;
    std::chrono::milliseconds m_stepTime = kStepTime;
    Settled m_settled;
    batch::CashPartRule m_cashPart;
};

// The total row under the table: the same columns, one row.
class TotalsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TotalsModel(const SheetModel& sheet, QObject* parent = nullptr);
    void setFont(const QFont& font); // made bold

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    std::string copyText(int column) const;

private:
    void refresh();

    const SheetModel& m_sheet;
    QFont m_font;
};

} // namespace tallivo
