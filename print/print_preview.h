#pragma once

// The print preview: the pages as they will come out, zoom and paging, the
// paper, the layout and the pay date, what every page says (the company, the
// title and period, the stamp boxes) and how the rows are arranged, then
// 「PDF に保存…」, 「Excel に保存…」 (the 金種表 as a workbook) or 印刷….

#include "print/print_report.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QSettings;
class QSpinBox;
class QTimer;

namespace tallivo::print {

// What the preview asks of the desktop: tests answer instead of the dialogs.
class PrintDesk {
public:
    virtual ~PrintDesk() = default;
    // The file to save as, or empty when the user cancels.
    virtual QString pdfPath(QWidget* parent, const QString& suggestedPath) = 0;
    // The workbook (.xlsx) to save the 金種表 as; empty: cancelled (a desk
    // that offers none cancels).
    virtual QString workbookPath(QWidget*, const QString&) { return {}; }
    // The printer and its options as the user sets them; false on cancel.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // Where the company and the stamp boxes' labels are kept from one
    // printing to the next; nothing: they are not kept.
    virtual QSettings* settings() { return nullptr; }
};

class SystemPrintDesk final : public PrintDesk {
public:
    QString pdfPath(QWidget* parent, const QString& suggestedPath) override;
    QString workbookPath(QWidget* parent, const QString& suggestedPath) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    void showError(QWidget* parent, const QString& message) override;
    QSettings* settings() override;
};

// The company and the stamps last printed with, into a report that has
// none of its own.
void applyRememberedHeader(Report& report, QSettings* settings);
// The stamp boxes' labels last printed with, or the default ones: every form
// with boxes (the count's page too) has the same.
std::vector<std::string> rememberedStamps(const QSettings* settings);
void rememberHeader(const Report& report, QSettings* settings);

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
    // Where 「PDF に保存…」 proposes the file: beside the list it was made
    // from, named after it ("給与_金種表.pdf"). Without it, the documents
    // folder and the layout's title with the pay date.
    void setSuggestedPlace(const QString& folder, const QString& stem);

signals:
    void pdfSaved(const QString& path);
    void workbookSaved(const QString& path);
    void printed();

private:
    void buildToolBar();
    QWidget* buildHeaderBar();
    QWidget* buildCommands();
    void fillPapers();
    void enableChoices();
    // What is typed into the header's fields goes on the pages a moment
    // after the last key, or at once on Enter, a save or a print.
    void headerEdited();
    void applyHeader();
    void paintPages(QPrinter* printer);
    void relayOut();
    void showPageNumber();
    void goToPage(int page);
    void savePdf();
    void saveWorkbook();
    void printPages();
    // "金種表_2027-01-25" and `suffix`, in the documents folder.
    QString suggestedFileName(const QString& suffix) const;

    Report m_report;
    PrintDesk& m_desk;
    QString m_suggestedFolder;
    QString m_suggestedStem;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QComboBox* m_layout = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_stamps = nullptr;
    QCheckBox* m_byDepartment = nullptr;
    QCheckBox* m_pagePerDepartment = nullptr;
    QCheckBox* m_carriedTotals = nullptr;
    QTimer* m_headerTimer = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_saveWorkbook = nullptr;
    QPushButton* m_print = nullptr;
    QLabel* m_status = nullptr;
};

// Opens the preview over `parent` (modal to it) and returns at once; the
// dialog deletes itself when closed. The pay date starts at the report's, or
// today when it has none.
PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout = Layout::Table);
PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout, PrintDesk& desk);

} // namespace tallivo::print
