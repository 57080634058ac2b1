#pragma once

#include "print/print_preview.h"

#include <QObject>
#include <QPointer>

namespace tallivo {
class MainWindow;
}

namespace tallivo::print {

// Ctrl+P in the main window: its entries and their result as a 金種表, in the
// print preview.
class MainWindowPrinting : public QObject {
    Q_OBJECT

public:
    MainWindowPrinting(MainWindow& window, PrintDesk& desk);

    PreviewDialog* preview() const { return m_preview; }

private:
    void open();

    MainWindow& m_window;
    PrintDesk& m_desk;
    QPointer<PreviewDialog> m_preview;
};

} // namespace tallivo::print
