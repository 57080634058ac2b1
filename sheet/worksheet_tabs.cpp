/*
 * Keeps the selected tab in step with the sheet really shown, not with the last click. A click is
 * answered by reselecting the tab of m_current and emitting sheetChosen(); the selection moves
 * when showSheets() is called with the new sheet.
 */
#include "sheet/worksheet_tabs.h"

#include <QSignalBlocker>

namespace tallivo {

WorksheetTabs::WorksheetTabs(QWidget* parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("worksheetTabs"));
    setAccessibleName(QStringLiteral("ブックのシート"));
    setShape(QTabBar::RoundedSouth);
    setDocumentMode(true);
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(false);
    hide();
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        const QString chosen = sheetAt(index);
        // Back to the sheet shown, until the chosen one is open.
        for (int i = 0; i < count(); ++i) {
            if (sheetAt(i) == m_current) {
                // Without the blocker, reselecting would enter this handler again.
                const QSignalBlocker blocker(this);
                setCurrentIndex(i);
            }
        }
        if (chosen != m_current)
            emit sheetChosen(chosen);
    });
}

void WorksheetTabs::showSheets(const QStringList& names, const QString& current)
{
    // Removing and adding tabs changes the current index; the flag keeps that from being taken for
    // a click.
    m_filling = true;
    m_current = current;
    while (count() > 0)
        removeTab(0);
    for (const QString& name : names) {
        // A sheet's name may hold an & that a tab would take for a mnemonic.
        const int index = addTab(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The plain name is kept as data, since a sheet "A&B" is labelled "A&&B".
        setTabData(index, name);
        setTabToolTip(index, QStringLiteral("シート「%1」を開きます").arg(name));
        if (name == current)
            setCurrentIndex(index);
    }
    m_filling = false;
    setVisible(names.size() > 1);
}

QString WorksheetTabs::sheetAt(int index) const
{
    return tabData(index).toString();
}

} // namespace tallivo
