#pragma once

// The print preview: the pages as they will come out, zoom and paging, the
// paper, the layout and the pay date, then 「PDF に保存…」 or 印刷….

#include "print/print_report.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace tallivo::print {

// What the preview asks of the desktop: tests answer instead of the dialogs.
class PrintDesk {
public:
    virtual ~PrintDesk() = default;
    // The file to save as, or empty when the user cancels.
    virtual QString pdfPath(QWidget* parent, const QString& suggestedPath) = 0;
    // The printer and its options as the user sets them; false on cancel.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
};

class SystemPrintDesk final : public PrintDesk {
public:
    QString pdfPath(QWidget* parent, const QString& suggestedPath) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    void showError(QWidget* parent, const QString& message) override;
};

class PreviewDialog : public QDialog {
    Q_OBJECT

public:
    PreviewDialog(Report report, PrintDesk& desk, Layout layout = Layout::Table,
                  QWidget* parent = nullptr);
    ~PreviewDialog() override;

    Layout layout() const;
    PageSetup pageSetup() const;
    const Report& report() const { return m_report; }
    int pageCount() const;
    int currentPage() const; // from 1

signals:
    void pdfSaved(const QString& path);
    void printed();

private:
    void buildToolBar();
    QWidget* buildCommands();
    void paintPages(QPrinter* printer);
    void relayOut();
    void showPageNumber();
    void goToPage(int page);
    void savePdf();
    void printPages();
    QString suggestedFileName() const;

    Report m_report;
    PrintDesk& m_desk;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QComboBox* m_layout = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QDateEdit* m_date = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
    QLabel* m_status = nullptr;
};

// Opens the preview over `parent` (modal to it) and returns at once; the
// dialog deletes itself when closed. The pay date starts at the report's, or
// today when it has none.
PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout = Layout::Table);
PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout, PrintDesk& desk);

} // namespace tallivo::print
