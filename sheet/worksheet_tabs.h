#pragma once

// The open workbook's worksheets as tabs under the table, where spreadsheets
// show theirs: choosing one asks for that sheet to be opened in its place.
// Shown only for a workbook of more than one sheet a user could pick.

#include <QTabBar>

namespace tallivo {

class WorksheetTabs : public QTabBar {
    Q_OBJECT

public:
    explicit WorksheetTabs(QWidget* parent = nullptr);

    // The sheets, and the one the table shows; none: hidden.
    void showSheets(const QStringList& names, const QString& current);
    QString sheetAt(int index) const;

signals:
    // The user chose another sheet; the tabs show the current one again
    // until showSheets() says it opened.
    void sheetChosen(const QString& name);

private:
    QString m_current;
    bool m_filling = false;
};

} // namespace tallivo
