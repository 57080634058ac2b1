/*
 * Shows a report as pages in a dialog and saves or prints it from there. The controls write into
 * `m_report` or set the page layout of `m_printer`, then ask the preview widget to update; the
 * widget answers with paintRequested, and paintPages() draws the report again. Saving and printing
 * don't reuse the preview's pages: they first take in pending edits with applyHeader(), then draw
 * the same report on a device of their own. File names, the printer choice, error messages and the
 * settings come through the PrintDesk, and the company and stamp labels are remembered in those
 * settings.
 */
#include "print/print_preview.h"

#include "batch/kinshu_workbook.h"
#include "print/paged_document.h"
#include "print/print_pdf.h"
#include "print/report_workbook.h"
#include "ui/number_entry.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"
#include "ui/window_place.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallivo::print {
namespace {

// The chrono month and day convert only to unsigned, and only explicitly, hence the two casts for
// each.
QDate toQDate(std::chrono::year_month_day date)
{
    return QDate(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
}

std::chrono::year_month_day fromQDate(QDate date)
{
    return std::chrono::year_month_day{std::chrono::year(date.year()),
                                       std::chrono::month(unsigned(date.month())),
                                       std::chrono::day(unsigned(date.day()))};
}

// A cancellable progress dialog for long drawing; it shows itself only when
// the drawing takes long enough to be worth watching.
class DrawingProgress {
public:
    DrawingProgress(QWidget* parent, const QString& label)
        : m_dialog(label, QStringLiteral("中止"), 0, 0, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        // Without auto-reset the dialog doesn't reset itself when the value reaches the maximum,
        // so the answer after the last page still comes from its cancel state.
        m_dialog.setAutoReset(false);
    }

    // The callback holds `this`, so it must not be called once this object is gone. On a modal
    // dialog setValue() also processes events, which is how a click on 中止 gets through during the
    // drawing; wasCanceled() is therefore asked after it.
    PageProgress callback()
    {
        return [this](int done, int pages) {
            m_dialog.setMaximum(pages);
            m_dialog.setValue(done);
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

template <typename T> struct Choice {
    const char* text;
    T value;
};

constexpr Choice<Orientation> kOrientations[] = {
    {"縦", Orientation::Portrait},
    {"横", Orientation::Landscape},
};

constexpr const char* kCompanyKey = "print/company";
constexpr const char* kStampsKey = "print/stamps";

} // namespace

// Fills in only what the report leaves open: an empty company, and stamps equal to the defaults. A
// caller who sets the default stamps on purpose can't be told from one who set none, so the
// remembered ones replace them too.
void applyRememberedHeader(Report& report, QSettings* settings)
{
    if (!settings)
        return;
    if (report.company.empty())
        report.company = toStdString(settings->value(QString::fromLatin1(kCompanyKey)).toString());
    if (report.stamps == defaultStamps())
        report.stamps = rememberedStamps(settings);
}

// Falls back to the defaults in three cases: no settings, a missing or empty value, and text that
// parseStamps() rejects. The empty value is tested on its own, so the result doesn't hang on how
// parseStamps() reads an empty text.
std::vector<std::string> rememberedStamps(const QSettings* settings)
{
    if (!settings)
        return defaultStamps();
    const QString kept = settings->value(QString::fromLatin1(kStampsKey)).toString();
    std::optional<std::vector<std::string>> stamps = parseStamps(toStdString(kept));
    return stamps && !kept.isEmpty() ? std::move(*stamps) : defaultStamps();
}

void rememberHeader(const Report& report, QSettings* settings)
{
    if (!settings)
        return;
    settings->setValue(QString::fromLatin1(kCompanyKey), toQString(report.company));
    settings->setValue(QString::fromLatin1(kStampsKey), toQString(joinStamps(report.stamps)));
}

QString SystemPrintDesk::pdfPath(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF に保存"), suggestedPath,
                                        QStringLiteral("PDF (*.pdf)"));
}

QString SystemPrintDesk::workbookPath(QWidget* parent, const QString& suggestedPath)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Excel に保存"), suggestedPath,
                                        QStringLiteral("Excel ブック (*.xlsx)"));
}

// The dialog works on the caller's printer, so what the user accepts is already set in `printer`
// when this returns true.
bool SystemPrintDesk::choosePrinter(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void SystemPrintDesk::showError(QWidget* parent, const QString& message)
{
    QMessageBox::warning(parent, QStringLiteral("印刷"), message);
}

// Made on the first call and kept until the program ends, so the pointer stays good for as long as
// a dialog needs it.
QSettings* SystemPrintDesk::settings()
{
    // The program names no organisation: the settings go under its own name.
    static QSettings settings(QStringLiteral("Tallivo"), QStringLiteral("Tallivo"));
    return &settings;
}

// The order matters here. The pay date and the remembered header go into the report before the
// bars are built, because the fields take their first text from it. Both bars must exist before a
// layout is selected, because selecting one can run fillPapers(), enableChoices() and relayOut(),
// which use controls from both bars as well as the preview.
PreviewDialog::PreviewDialog(Report report, PrintDesk& desk, Layout layout, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_desk(desk),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    if (!m_report.payDate.ok())
        m_report.payDate = today();
    applyRememberedHeader(m_report, m_desk.settings());

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewDialog::paintPages);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::showPageNumber);

    buildToolBar();
    QWidget* headerBar = buildHeaderBar();
    for (int i = 0; i < m_layout->count(); ++i) {
        if (Layout(m_layout->itemData(i).toInt()) == layout)
            m_layout->setCurrentIndex(i);
    }
    // Selecting the layout sends no signal when it is already the current one, as the first entry
    // is after filling. The paper list is therefore filled here in any case, and the printer's
    // page layout is set below for the same reason.
    fillPapers();
    auto* column = new QVBoxLayout(this);
    if (auto* bar = findChild<QWidget*>(QStringLiteral("toolBar")))
        column->addWidget(bar);
    column->addWidget(headerBar);
    column->addWidget(m_preview, 1);
    column->addWidget(buildCommands());

    m_printer->setPageLayout(pageLayoutFor(pageSetup()));
    m_preview->fitInView();
    resize(960, 760);
    keepOnScreen(this, QStringLiteral("preview"));
}

// Defined here, where QPrinter is a complete type, which destroying `m_printer` requires.
PreviewDialog::~PreviewDialog() = default;

// Builds the upper row of controls. The combo boxes and the date get their first values before
// their signals are connected, so that filling them doesn't start a preview of a half-built
// dialog.
void PreviewDialog::buildToolBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    auto addLabelled = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, bar);
        // The buddy is what the letter after "&" in the caption leads to: Alt+L moves to the
        // layout box.
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
    };

    m_layout = new QComboBox(bar);
    m_layout->setObjectName(QStringLiteral("layout"));
    // Each entry carries its enum value as item data. layout() and pageSetup() read that data
    // back, so the order and wording of the entries can change freely.
    for (const LayoutName& name : kLayoutNames)
        m_layout->addItem(toQString(std::string(name.title)), int(name.layout));
    addLabelled(QStringLiteral("様式(&L)"), m_layout);

    m_paper = new QComboBox(bar);
    m_paper->setObjectName(QStringLiteral("paper"));
    m_paper->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addLabelled(QStringLiteral("用紙(&S)"), m_paper);

    m_orientation = new QComboBox(bar);
    m_orientation->setObjectName(QStringLiteral("orientation"));
    for (const Choice<Orientation>& choice : kOrientations)
        m_orientation->addItem(QString::fromUtf8(choice.text), int(choice.value));
    addLabelled(QStringLiteral("向き(&O)"), m_orientation);

    m_date = new QDateEdit(toQDate(m_report.payDate), bar);
    m_date->setObjectName(QStringLiteral("payDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    m_date->setCalendarPopup(true);
    {
        // With its calendar button the date is drawn as a combo box, which
        // the spin box's size hint does not allow for in every style (the
        // Windows one cuts the last character off).
        QStyleOptionComboBox option;
        option.initFrom(m_date);
        const QFontMetrics metrics = m_date->fontMetrics();
        // A date with a four-digit year and two-digit month and day is the longest the display
        // format gives, and 4 pixels are added to spare. The style then adds the room for the
        // frame and the arrow.
        const QSize text(metrics.horizontalAdvance(QStringLiteral("9999年12月31日")) + 4,
                         metrics.height());
        m_date->setMinimumWidth(
            m_date->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, m_date).width());
    }
    addLabelled(QStringLiteral("支給日(&D)"), m_date);

    // The papers come first, because relayOut() takes the page size from the paper selected.
    // fillPapers() keeps the paper box silent, so one change of layout leads to one relayOut().
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] {
        fillPapers();
        relayOut();
    });
    for (QComboBox* box : {m_paper, m_orientation})
        connect(box, &QComboBox::currentIndexChanged, this, &PreviewDialog::relayOut);
    // The date changes the text but not the page size, so updatePreview() is enough and the zoom
    // stays as it was. An empty period field shows the month of the pay date, so its placeholder
    // follows. `m_period` is made later, in buildHeaderBar(), hence the test.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate date) {
        m_report.payDate = fromQDate(date);
        if (m_period)
            m_period->setPlaceholderText(toQString(monthPeriod(m_report.payDate)));
        m_preview->updatePreview();
    });
    row->addSpacing(12);

    // Zoom and paging, each a button with its key.
    auto addTool = [&](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        auto* action = new QAction(text, button);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // An action without a key, such as 幅に合わせる, shows its text alone, with no empty brackets
        // after it.
        action->setToolTip(key.isEmpty() ? text
                                         : QStringLiteral("%1 (%2)").arg(
                                               text, key.toString(QKeySequence::NativeText)));
        button->setDefaultAction(action);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        row->addWidget(button);
        return button;
    };
    addTool("zoomOut", QStringLiteral("縮小"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
            [this] { m_preview->zoomOut(); });
    addTool("zoomIn", QStringLiteral("拡大"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
            [this] { m_preview->zoomIn(); });
    addTool("fitPage", QStringLiteral("ページ全体"), QKeySequence(Qt::CTRL | Qt::Key_0),
            [this] { m_preview->fitInView(); });
    addTool("fitWidth", QStringLiteral("幅に合わせる"), QKeySequence(),
            [this] { m_preview->fitToWidth(); });
    row->addSpacing(12);
    addTool("previousPage", QStringLiteral("前へ"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
            [this] { goToPage(m_preview->currentPage() - 1); });
    m_page = new NumberBox(bar);
    m_page->setObjectName(QStringLiteral("page"));
    // A range of one page holds until the preview reports its pages; showPageNumber() then sets
    // the real one.
    m_page->setRange(1, 1);
    m_page->setAccessibleName(QStringLiteral("ページ"));
    row->addWidget(m_page);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("pageCount"));
    row->addWidget(m_pageCount);
    connect(m_page, &QSpinBox::valueChanged, this, &PreviewDialog::goToPage);
    addTool("nextPage", QStringLiteral("次へ"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
            [this] { goToPage(m_preview->currentPage() + 1); });
    row->addStretch(1);
}

QWidget* PreviewDialog::buildHeaderBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("headerBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Makes one labelled text field. `minimumChars` counts full-width characters, measured by the
    // ideographic space U+3000, and serves as the stretch factor too: with 10, 4, 6 and 7 the
    // company field gets the largest share of the spare width. Typing starts the timer through
    // textEdited, which setText() doesn't send, while Enter or leaving the field applies the text
    // at once.
    auto addField = [&](const char* name, const QString& caption, const std::string& text,
                        int minimumChars) {
        auto* field = new QLineEdit(toQString(text), bar);
        field->setObjectName(QString::fromLatin1(name));
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QChar(0x3000)) *
                               minimumChars);
        auto* label = new QLabel(caption, bar);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field, minimumChars);
        connect(field, &QLineEdit::textEdited, this, &PreviewDialog::headerEdited);
        connect(field, &QLineEdit::editingFinished, this, &PreviewDialog::applyHeader);
        return field;
    };
    m_company = addField("company", QStringLiteral("会社名(&C)"), m_report.company, 10);
    m_title = addField("title", QStringLiteral("表題(&T)"), m_report.title, 4);
    m_title->setPlaceholderText(QStringLiteral("給与"));
    m_period = addField("period", QStringLiteral("対象期間(&P)"), m_report.period, 6);
    m_period->setPlaceholderText(toQString(monthPeriod(m_report.payDate)));
    m_period->setToolTip(
        QStringLiteral("空のときは支給日の月（%1）").arg(m_period->placeholderText()));
    m_stamps = addField("stamps", QStringLiteral("押印欄(&K)"), joinStamps(m_report.stamps), 7);
    m_stamps->setToolTip(QStringLiteral("1〜4 個の欄の名前を「,」で区切って（作成,確認,承認）"));

    // The box is checked before its signal is connected. Otherwise a box that starts checked would
    // run applyHeader() while the later boxes, the timer and the status label don't exist yet.
    auto addCheck = [&](const char* name, const QString& text, bool checked) {
        auto* box = new QCheckBox(text, bar);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(checked);
        row->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &PreviewDialog::applyHeader);
        return box;
    };
    m_byDepartment =
        addCheck("byDepartment", QStringLiteral("所属でまとめる(&G)"), m_report.byDepartment);
    // A report without groups has nothing to gather by, so the box can't be changed.
    // enableChoices() doesn't touch this state again.
    m_byDepartment->setEnabled(m_report.hasGroups());
    m_pagePerDepartment = addCheck("pagePerDepartment", QStringLiteral("所属ごとに改ページ(&B)"),
                                   m_report.pagePerDepartment);
    m_carriedTotals = addCheck("carriedTotals", QStringLiteral("繰越(&R)"), m_report.carriedTotals);
    m_carriedTotals->setToolTip(QStringLiteral("金種表の各ページに前頁より繰越と次頁へ繰越"));

    // Waits for a pause in the typing, because each keystroke starts the 400 ms again. Keys at 0,
    // 300 and 600 ms lead to one redraw, at 1000 ms.
    m_headerTimer = new QTimer(this);
    m_headerTimer->setSingleShot(true);
    m_headerTimer->setInterval(400);
    connect(m_headerTimer, &QTimer::timeout, this, &PreviewDialog::applyHeader);
    return bar;
}

// Refills the paper list for the current layout and keeps the chosen paper if the new list has it.
// Going from a sheet layout to the envelope one finds no match (-1) and selects kDefaultEnvelope;
// going back selects A4. The first call starts from an empty list, so it takes the default as
// well.
void PreviewDialog::fillPapers()
{
    // Envelopes for the envelope layout, sheets for the others.
    const bool envelope = layout() == Layout::Envelope;
    const QVariant current = m_paper->currentData();
    {
        // Clearing and refilling the box changes its current index several times. Unblocked, each
        // change would run relayOut(), some of them with no paper selected. Callers that need a
        // new layout of the pages ask for it afterwards.
        const QSignalBlocker blocker(m_paper);
        m_paper->clear();
        for (const PaperName& name : kPaperNames) {
            if (isEnvelope(name.paper) == envelope)
                m_paper->addItem(toQString(std::string(name.title)), int(name.paper));
        }
        const int kept = m_paper->findData(current);
        m_paper->setCurrentIndex(
            kept >= 0 ? kept : m_paper->findData(int(envelope ? kDefaultEnvelope : Paper::A4)));
    }
    enableChoices();
}

// Changes only whether a control can be used. A greyed box keeps its check, and applyHeader()
// still copies it into the report, so the choice is there again when the layout changes back. A
// page for each department also depends on the grouping being checked, which is why applyHeader()
// calls this too.
void PreviewDialog::enableChoices()
{
    // What a layout has no use for is greyed, not hidden.
    const Layout chosen = layout();
    m_orientation->setEnabled(chosen != Layout::Envelope);
    m_carriedTotals->setEnabled(chosen == Layout::Table);
    m_pagePerDepartment->setEnabled(m_byDepartment->isChecked() &&
                                    (chosen == Layout::Table || chosen == Layout::Receipt));
}

void PreviewDialog::headerEdited()
{
    m_headerTimer->start();
}

// Takes the fields into the report and redraws if something differs. It runs from the timer, from
// a field being left, from the check boxes and before a save or print, so an edit still waiting
// for the timer gets into the output. Stopping the timer first keeps the same edit from being
// handled twice.
void PreviewDialog::applyHeader()
{
    m_headerTimer->stop();
    Report& r = m_report;
    const std::string company = toStdString(m_company->text().trimmed());
    const std::string title = toStdString(m_title->text().trimmed());
    const std::string period = periodFromOption(toStdString(m_period->text().trimmed()));
    // Starts from the stamps in force, so a text that can't be parsed leaves them unchanged while
    // the other fields still go through.
    std::vector<std::string> stamps = r.stamps;
    const std::optional<std::vector<std::string>> typed =
        parseStamps(toStdString(m_stamps->text()));
    if (typed) {
        stamps = *typed;
        m_stamps->setStyleSheet(QString());
    } else {
        // The pages keep the boxes they had until the field holds one to four.
        m_stamps->setStyleSheet(QStringLiteral("QLineEdit { color: #c00000; }"));
        m_status->setText(
            QStringLiteral("押印欄は 1〜4 個の名前を「,」で区切って書いてください。"));
    }
    enableChoices();
    // A field also reports that editing is finished when it merely loses the focus. Without this
    // comparison, moving through the fields with Tab would redraw the pages each time.
    const bool changed = company != r.company || title != r.title || period != r.period ||
                         stamps != r.stamps || m_byDepartment->isChecked() != r.byDepartment ||
                         m_pagePerDepartment->isChecked() != r.pagePerDepartment ||
                         m_carriedTotals->isChecked() != r.carriedTotals;
    if (!changed)
        return;
    // Must be worked out before the assignments below, after which the old and new values are
    // equal. Only the company and the stamps count, because rememberHeader() stores nothing else;
    // the title and period stay with this report.
    const bool remembered = company != r.company || stamps != r.stamps;
    r.company = company;
    r.title = title;
    r.period = period;
    r.stamps = std::move(stamps);
    r.byDepartment = m_byDepartment->isChecked();
    r.pagePerDepartment = m_pagePerDepartment->isChecked();
    r.carriedTotals = m_carriedTotals->isChecked();
    if (remembered)
        rememberHeader(r, m_desk.settings());
    // The warning about the stamps stays up when a change in another field is applied while the
    // stamp text is still unreadable.
    if (typed)
        m_status->clear();
    m_preview->updatePreview();
}

QWidget* PreviewDialog::buildCommands()
{
    // What to do with the pages, under them, beside what was last done.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("commands"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_status = new QLabel(bar);
    m_status->setObjectName(QStringLiteral("status"));
    row->addWidget(m_status, 1);
    m_save = new QPushButton(QStringLiteral("PDF に保存…"), bar);
    m_save->setObjectName(QStringLiteral("savePdf"));
    connect(m_save, &QPushButton::clicked, this, &PreviewDialog::savePdf);
    // The 金種表's figures for a spreadsheet, whatever the layout shown.
    m_saveWorkbook = new QPushButton(QStringLiteral("Excel に保存…"), bar);
    m_saveWorkbook->setObjectName(QStringLiteral("saveWorkbook"));
    m_saveWorkbook->setToolTip(QStringLiteral("金種表を Excel ブック (.xlsx) に保存します"));
    connect(m_saveWorkbook, &QPushButton::clicked, this, &PreviewDialog::saveWorkbook);
    m_print = new QPushButton(QStringLiteral("印刷…"), bar);
    m_print->setObjectName(QStringLiteral("print"));
    connect(m_print, &QPushButton::clicked, this, &PreviewDialog::printPages);
    auto* close = new QPushButton(QStringLiteral("閉じる"), bar);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* button : {m_save, m_saveWorkbook, m_print, close}) {
        // Enter in the date or the page field must not save or print.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    return bar;
}

Layout PreviewDialog::layout() const
{
    return Layout(m_layout->currentData().toInt());
}

// The envelope overrides the orientation without changing the orientation box, so the user's
// choice applies again with the next sheet layout.
PageSetup PreviewDialog::pageSetup() const
{
    // An envelope goes through the printer upright.
    return {Paper(m_paper->currentData().toInt()),
            layout() == Layout::Envelope ? Orientation::Portrait
                                         : Orientation(m_orientation->currentData().toInt())};
}

int PreviewDialog::pageCount() const
{
    return m_preview->pageCount();
}

int PreviewDialog::currentPage() const
{
    return m_preview->currentPage();
}

// For changes that affect the page itself. The printer gets its new layout before updatePreview(),
// since the pages are painted on that printer, and the view is fitted again because the page may
// have another size or shape. Header edits call updatePreview() alone and so keep the zoom.
void PreviewDialog::relayOut()
{
    m_printer->setPageLayout(pageLayoutFor(pageSetup()));
    m_preview->updatePreview();
    m_preview->fitInView();
}

// Runs whenever the preview widget wants its pages. The document is made anew each time, so it is
// laid out from the report as it stands now and for the page of the printer handed in. A stop
// leaves the preview with the pages drawn so far.
void PreviewDialog::paintPages(QPrinter* printer)
{
    const std::unique_ptr<PagedDocument> document = makeDocument(m_report, layout());
    QPainter painter(printer);
    DrawingProgress progress(this, QStringLiteral("プレビューを作っています…"));
    drawDocument(*document, *printer, painter, progress.callback());
}

// Reached from the page box and from the buttons for the previous and next page. The number shown
// afterwards is read back from the preview, not taken from `page`, so the box shows where the view
// really is.
void PreviewDialog::goToPage(int page)
{
    m_preview->setCurrentPage(page);
    // The view tells of a new page only when it scrolls there itself.
    showPageNumber();
}

void PreviewDialog::showPageNumber()
{
    // Setting the range or the value would otherwise send valueChanged and call goToPage() again.
    // With page 7 showing and only 5 pages left, setRange() alone moves the value to 5 and would
    // send it.
    const QSignalBlocker blocker(m_page);
    // An empty preview has 0 pages; the lower bound of 1 keeps the range from becoming 1 to 0.
    m_page->setRange(1, std::max(1, m_preview->pageCount()));
    m_page->setValue(m_preview->currentPage());
    m_pageCount->setText(QStringLiteral("/ %1").arg(m_preview->pageCount()));
}

void PreviewDialog::setSuggestedPlace(const QString& folder, const QString& stem)
{
    m_suggestedFolder = folder;
    m_suggestedStem = stem;
}

// With a suggested folder the name is the stem and the layout's title, in that folder. Without one
// the stem isn't used: the name is the title and the ISO pay date, in the documents folder, or in
// the home folder if the system names none.
QString PreviewDialog::suggestedFileName(const QString& suffix) const
{
    // The workbook is the 金種表 whatever layout the pages show.
    const Layout named = suffix == QStringLiteral(".xlsx") ? Layout::Table : layout();
    const QString title = toQString(std::string(layoutTitle(named)));
    if (!m_suggestedFolder.isEmpty())
        return QDir(m_suggestedFolder)
            .filePath(QStringLiteral("%1_%2%3").arg(m_suggestedStem, title, suffix));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString name = QStringLiteral("%1_%2%3").arg(
        title, toQDate(m_report.payDate).toString(Qt::ISODate), suffix);
    return QDir(folder).filePath(name);
}

// Applies pending edits, asks for a path and writes the file. An empty path means the user
// cancelled. Stopping the writing is no error: it shows no message and sends no signal, so
// pdfSaved always means a complete file at the path it carries.
void PreviewDialog::savePdf()
{
    applyHeader();
    QString path = m_desk.pdfPath(this, suggestedFileName(QStringLiteral(".pdf")));
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets one: "report" becomes "report.pdf", while "report.txt" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    DrawingProgress progress(this, QStringLiteral("PDF を書いています…"));
    const Result<Finished> written =
        writePdf(path, m_report, layout(), pageSetup(), progress.callback());
    if (!written) {
        m_desk.showError(this, QStringLiteral("PDF を保存できませんでした。\n%1")
                                   .arg(toQString(written.error().reason)));
        return;
    }
    if (*written == Finished::Stopped)
        return;
    m_status->setText(QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path)));
    emit pdfSaved(path);
}

void PreviewDialog::saveWorkbook()
{
    applyHeader();
    QString path = m_desk.workbookPath(this, suggestedFileName(QStringLiteral(".xlsx")));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    const Result<std::string> book = reportWorkbook(m_report, batch::accountName());
    // The workbook is complete in memory before the file is touched, so a failure to build it
    // leaves an existing file alone. Its error is passed on as a Result<void>, and one test below
    // covers both steps. The size is given explicitly because an .xlsx is a zip archive and can
    // hold zero bytes.
    const Result<void> written =
        book ? writeWhole(path, QByteArray(book->data(), qsizetype(book->size())))
             : Result<void>(book.error());
    if (!written) {
        m_desk.showError(this, QStringLiteral("Excel ブックを保存できませんでした。\n%1")
                                   .arg(toQString(written.error().reason)));
        return;
    }
    m_status->setText(QStringLiteral("保存しました: %1").arg(QDir::toNativeSeparators(path)));
    emit workbookSaved(path);
}

void PreviewDialog::printPages()
{
    applyHeader();
    // A printer of its own, so that the queue and paper chosen in the dialog don't alter the one
    // behind the preview. It gets the preview's page layout before the dialog opens, as the
    // starting point; printReport() sets no layout itself and prints with what the printer holds
    // after the dialog.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayoutFor(pageSetup()));
    if (!m_desk.choosePrinter(this, printer))
        return;
    DrawingProgress progress(this, QStringLiteral("印刷しています…"));
    const Result<Finished> sent = printReport(printer, m_report, layout(), progress.callback());
    if (!sent) {
        m_desk.showError(this, toQString(sent.error().reason));
        return;
    }
    if (*sent == Finished::Stopped)
        return;
    m_status->setText(QStringLiteral("印刷に送りました: %1").arg(printer.printerName()));
    emit printed();
}

// open() returns at once, and the dialog deletes itself when it is closed, so the returned pointer
// is good only until then.
PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout, PrintDesk& desk)
{
    auto* dialog = new PreviewDialog(std::move(report), desk, layout, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

PreviewDialog* showPreview(QWidget* parent, Report report, Layout layout)
{
    // Static because the dialog stays open after this function returns; a local desk would be gone
    // by the time a button needs it.
    static SystemPrintDesk desk;
    return showPreview(parent, std::move(report), layout, desk);
}

} // namespace tallivo::print
