/*
 * Turns the window's print action into a preview of the entries as they stand at that moment.
 */
#include "print/main_window_printing.h"

#include "ui/main_window.h"

#include <QAction>

namespace tallivo::print {

MainWindowPrinting::MainWindowPrinting(MainWindow& window, PrintDesk& desk)
    : QObject(&window), m_window(window), m_desk(desk)
{
    connect(m_window.printAction(), &QAction::triggered, this, &MainWindowPrinting::open);
}

void MainWindowPrinting::open()
{
    // One preview at a time; the QPointer is null again once the dialog is destroyed.
    if (m_preview)
        return;
    Report report = reportFromEntries(m_window.entryTexts(), m_window.includeNisen(), today());
    m_preview = showPreview(&m_window, std::move(report), Layout::Table, m_desk);
}

} // namespace tallivo::print
