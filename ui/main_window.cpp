/*
 * Builds the fixed-size main window from the layout tables and carries amounts from the entries to
 * the result labels and on to the clipboard. Execute reads the entry texts, runs the calculation
 * and hands the view to showResults, which keeps it in m_shown and writes it to the labels.
 * Copying works from m_shown, not from the labels, so the two are always changed together. The
 * builders run in a fixed order: the later ones put widgets into the panels made by the first, and
 * the focus order needs them all.
 */
#include "ui/main_window.h"

#include "core/result_table.h"
#include "resources/images.h"
#include "ui/amount_entry.h"
#include "ui/colour_button.h"
#include "ui/figure_label.h"
#include "ui/main_window_layout.h"
#include "ui/paste.h"
#include "ui/toolkit.h"
#include "ui/window_place.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>

namespace tallivo {
namespace {

using namespace layout;

// Child positions in a panel are measured inside its border.
void placeInPanel(QWidget* widget, QFrame* panel, const TwipsRect& rect)
{
    // Qt places a child from the panel's outer corner, border included. A WinPanel border is 2
    // pixels wide, so a child laid out at (0, 0) goes to (2, 2); a panel without a frame shifts
    // nothing. The frame style must therefore be set before children are placed.
    const int border = panel->frameWidth();
    widget->setGeometry(rect.toPixels().translated(border, border));
}

QLabel* makeLabel(QWidget* parent, const QString& text, QRgb color, const QFont& font,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(alignment);
    setForeground(label, QColor::fromRgba(color));
    return label;
}

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

QString meaningOf(const char* tooltip)
{
    // "一万円札の枚数を表示します。" is heard as "一万円札の枚数".
    return QString::fromUtf8(tooltip).remove(QStringLiteral("を表示します。"));
}

} // namespace

// The window flags leave out the maximise button, in keeping with the fixed size set at the end of
// the constructor.
MainWindow::MainWindow(Desktop& desktop, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setWindowIcon(QIcon(pixmapOf(images::kIcon)));

    m_info = menuBar()->addAction(QString::fromUtf8(kInfoMenu));
    m_info->setObjectName(QStringLiteral("info"));
    m_sheet = menuBar()->addAction(QString::fromUtf8(kSheetMenu));
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_count = menuBar()->addAction(QStringLiteral("現金を数える"));
    m_count->setObjectName(QStringLiteral("countCash"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The window's size follows from this one: its size hint is the client plus the menu bar, and
    // the constructor fixes the window to that hint.
    client->setFixedSize(px(kClientWidth), px(kClientHeight));
    setBackground(client, QColor::fromRgba(kWindowColor));
    setCentralWidget(client);

    // The engraved line under the menu bar: button shadow over 3D highlight.
    const int lineWidth = px(kSeparatorLength);
    auto* line1 = new QWidget(client);
    line1->setObjectName(QStringLiteral("Line1"));
    line1->setGeometry(0, 0, lineWidth, 1);
    setBackground(line1, palette().color(QPalette::Dark));
    auto* line2 = new QWidget(client);
    line2->setObjectName(QStringLiteral("Line2"));
    line2->setGeometry(0, px(kSeparatorGap), lineWidth, 1);
    setBackground(line2, palette().color(QPalette::Light));

    buildPanels();
    buildEntries();
    buildResults();
    buildCommands();
    buildFocusOrder();

    // The results go to a spreadsheet as cells: from the result panels' menu,
    // or with Ctrl+Shift+C anywhere in the window.
    auto* copy = new QAction(QStringLiteral("結果をコピー"), this);
    copy->setObjectName(QStringLiteral("copyResults"));
    connect(copy, &QAction::triggered, this, &MainWindow::copyResults);
    // The labels inside a panel leave a right click unhandled, so it reaches the panel, which
    // shows its own actions as the menu.
    for (Panel panel : {Panel::Notes, Panel::Coins, Panel::Totals}) {
        m_panels[std::size_t(panel)]->addAction(copy);
        m_panels[std::size_t(panel)]->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(shortcut, &QShortcut::activated, this, &MainWindow::copyResults);

    // The entries and their result on paper. The window's menu stays as it is.
    m_print = new QAction(QStringLiteral("印刷…"), this);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The action sits in no menu, so adding it to the window is what makes Ctrl+P work.
    addAction(m_print);

    m_entries[0]->setFocus();
    adjustSize();
    setFixedSize(sizeHint());
    // Centred on the screen at first, then where the user left it.
    keepOnScreen(this, QStringLiteral("main"));
}

void MainWindow::buildPanels()
{
    QWidget* client = centralWidget();
    // Panels are stored by their position in kPanels but looked up by Panel value, so the table
    // must keep the order of the enumeration. Otherwise labels and entries land in the wrong
    // panels.
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        const PanelLayout& item = kPanels[i];
        auto* panel = new QFrame(client);
        panel->setObjectName(QString::fromUtf8(item.name));
        panel->setGeometry(item.rect.toPixels());
        if (item.sunken) {
            panel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
            setBackground(panel, QColor::fromRgba(item.color));
        } else {
            setBackground(panel, palette().color(QPalette::Window));
        }
        panel->setFocusPolicy(Qt::ClickFocus);
        m_panels[i] = panel;
    }

    QFrame* logoPanel = m_panels[std::size_t(Panel::Logo)];
    m_logo = new QLabel(logoPanel);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setGeometry(0, 0, logoPanel->width(), logoPanel->height());
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop); // drawn from the corner, clipped
    m_logo->setPixmap(pixmapOf(images::kLogo));

    for (const LabelLayout& item : kStaticLabels) {
        QFrame* panel = m_panels[std::size_t(item.panel)];
        QLabel* label =
            makeLabel(panel, QString::fromUtf8(item.text), item.color,
                      japaneseFont(item.face, item.points), Qt::AlignLeft | Qt::AlignTop);
        placeInPanel(label, panel, item.rect);
    }
}

void MainWindow::buildEntries()
{
    QFrame* panel = m_panels[std::size_t(Panel::Entries)];
    const QFont entryFont = japaneseFont(FontFace::PGothic, kPoints);
    const QFont numberFont = japaneseFont(FontFace::Gothic, kPoints);
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryLayout& item = kEntries[i];
        auto* entry = new AmountEntry(panel);
        entry->setObjectName(QString::fromUtf8(item.name));
        entry->setFont(entryFont);
        entry->setToolTip(QString::fromUtf8(kEntryTooltip));
        entry->setAccessibleName(QStringLiteral("金額 %1").arg(i + 1));
        placeInPanel(entry, panel, item.rect);
        // The button is looked up when Enter is pressed, not here: buildCommands, which fills
        // m_buttons, runs only after this. Going through click() gives Enter the same path as the
        // mouse, and a disabled button ignores it.
        connect(entry, &QLineEdit::returnPressed, this,
                [this] { m_buttons[ExecuteButton]->click(); });
        connect(entry, &AmountEntry::pasteRequested, this,
                [this, i](QClipboard::Mode mode) { pasteInto(i, mode); });
        connect(entry, &AmountEntry::textRefused, this, [this] { m_desktop.beep(); });
        m_entries[i] = entry;

        QLabel* number = makeLabel(panel, QString::fromUtf8(item.number), kCaptionColor, numberFont,
                                   Qt::AlignRight | Qt::AlignTop);
        number->setObjectName(QStringLiteral("lblEntryNumber_%1").arg(i + 1));
        placeInPanel(number, panel, item.numberRect);
    }
}

void MainWindow::buildResults()
{
    const QFont gothic = japaneseFont(FontFace::Gothic, kPoints);
    const QFont pGothic = japaneseFont(FontFace::PGothic, kPoints);

    // Registers the label under one index in both m_results and m_resultMeanings. The meaning is
    // kept apart because setResultText rebuilds the spoken name from it whenever the figure
    // changes.
    auto makeResult = [&](QFrame* panel, int index, const char* name, const TwipsRect& rect,
                          const QFont& font, const char* tooltip) {
        auto* label = new FigureLabel(panel);
        label->setObjectName(QString::fromUtf8(name));
        label->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        label->setAlignment(kRight);
        label->setFont(font);
        label->setToolTip(QString::fromUtf8(tooltip));
        setBackground(label, QColor::fromRgba(kResultColor));
        setForeground(label, QColor::fromRgba(kBlack));
        placeInPanel(label, panel, rect);
        m_results[index] = label;
        m_resultMeanings[index] = meaningOf(tooltip);
        label->setAccessibleName(m_resultMeanings[index]);
    };

    // Each slot has two labels, the count at index slot and the amount at kFirstAmountIndex +
    // slot; slot 0 thus uses 0 and kFirstAmountIndex. showResults and switchNisen rely on the same
    // numbering. Slots below kNoteSlotCount go to the notes panel, the rest to the coins panel.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const ResultRowLayout& row = kResultRows[slot];
        QFrame* panel = m_panels[std::size_t(slot < kNoteSlotCount ? Panel::Notes : Panel::Coins)];
        QLabel* caption = makeLabel(panel, QString::fromUtf8(row.caption), kCaptionColor, pGothic,
                                    Qt::AlignRight | Qt::AlignTop);
        placeInPanel(caption, panel, row.captionRect);
        makeResult(panel, slot, row.countName, countRect(row.rowTop), pGothic, row.countTooltip);
        makeResult(panel, kFirstAmountIndex + slot, row.amountName, amountRect(row.rowTop), gothic,
                   row.amountTooltip);
    }

    QFrame* totals = m_panels[std::size_t(Panel::Totals)];
    QLabel* caption =
        makeLabel(totals, QStringLiteral("合計"), kBlack, gothic, Qt::AlignRight | Qt::AlignTop);
    placeInPanel(caption, totals, kTotalsCaptionRect);
    makeResult(totals, kTotalCountIndex, kTotalCount.name, kTotalCount.rect, gothic,
               kTotalCount.tooltip);
    makeResult(totals, kTotalAmountIndex, kTotalAmount.name, kTotalAmount.rect, gothic,
               kTotalAmount.tooltip);
}

void MainWindow::buildCommands()
{
    QWidget* client = centralWidget();
    // kButtons must follow the order of the button constants: the loop fills m_buttons by
    // position, and the connections below pick buttons by constant.
    for (int i = 0; i < ButtonCount; ++i) {
        const ButtonLayout& item = kButtons[i];
        auto* button = new ColourButton(QString::fromUtf8(item.caption), client);
        button->setObjectName(QString::fromUtf8(item.name));
        button->setGeometry(
            TwipsRect{kButtonLeft, item.top, kButtonWidth, kButtonHeight}.toPixels());
        button->setFont(japaneseFont(item.face, kButtonPoints));
        button->setToolTip(QString::fromUtf8(item.tooltip));
        button->setFocusPolicy(Qt::ClickFocus);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QColor::fromRgba(item.color));
        palette.setColor(QPalette::ButtonText, QColor::fromRgba(kBlack));
        button->setPalette(palette);
        m_buttons[i] = button;
    }
    connect(m_buttons[ClearButton], &QPushButton::clicked, this, &MainWindow::clear);
    connect(m_buttons[EndButton], &QPushButton::clicked, this, [this] { m_desktop.endProgram(); });
    connect(m_buttons[ExecuteButton], &QPushButton::clicked, this, &MainWindow::execute);

    m_nisen = new QCheckBox(client);
    m_nisen->setObjectName(QStringLiteral("chkNisen"));
    m_nisen->setGeometry(kSwitchRect.toPixels());
    // Checked from the start, to match the kNisenSlot labels, which buildResults has already
    // painted in kResultColor.
    m_nisen->setChecked(true);
    m_nisen->setToolTip(QString::fromUtf8(kSwitchTooltip));
    m_nisen->setAccessibleName(QString::fromUtf8(kSwitchLabel));
    m_nisen->setFocusPolicy(Qt::ClickFocus);
    setBackground(m_nisen, QColor::fromRgba(kWindowColor));
    // clicked is sent for a user's click but not for setChecked, so code that sets the box itself
    // must also call switchNisen to keep colours and results in step.
    connect(m_nisen, &QCheckBox::clicked, this, &MainWindow::switchNisen);

    m_nisenLabel =
        makeLabel(client, QString::fromUtf8(kSwitchLabel), kYellow,
                  japaneseFont(FontFace::Gothic, kButtonPoints), Qt::AlignLeft | Qt::AlignTop);
    m_nisenLabel->setObjectName(QStringLiteral("lblNisen"));
    m_nisenLabel->setToolTip(QString::fromUtf8(kSwitchTooltip));
    m_nisenLabel->setGeometry(kSwitchLabelRect.toPixels());
}

void MainWindow::buildFocusOrder()
{
    // Only the entries are tab stops; the rest keep their place in the order
    // but take the focus only when clicked.
    std::vector<QWidget*> order{m_buttons[ExecuteButton], m_buttons[EndButton], m_nisen,
                                m_buttons[ClearButton]};
    for (int i = 0; i < kColouredPanelCount; ++i)
        order.push_back(m_panels[i]);
    order.insert(order.end(), m_entries.begin(), m_entries.end());
    order.push_back(m_panels[std::size_t(Panel::Logo)]);
    m_panels[std::size_t(Panel::Logo)]->setFocusPolicy(Qt::NoFocus);
    // Qt builds the order pair by pair, so the pairs must be linked from front to back, each
    // starting with the widget the last one ended on.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

EntryTexts MainWindow::entryTexts() const
{
    EntryTexts texts;
    for (int i = 0; i < kEntryCount; ++i)
        texts[i] = toStdString(m_entries[i]->text());
    return texts;
}

bool MainWindow::includeNisen() const
{
    return m_nisen->isChecked();
}

void MainWindow::execute()
{
    const CalculationResult result = runCalculation(entryTexts(), includeNisen());
    // The entries never keep unreadable text; should one ever hold some, the
    // beep tells the user that an entry was left out.
    if (result.beep || !result.unreadableEntries.empty())
        m_desktop.beep();
    // Shown even after a beep. Every label is written, so no figure of an earlier run is left
    // among the new ones.
    showResults(result.view);
}

// Copies the last view shown, even if entries have been edited since. The switch can be read
// afresh here because clicking it empties m_shown, so a click does not leave old figures paired
// with the new setting.
void MainWindow::copyResults()
{
    QGuiApplication::clipboard()->setText(toQString(resultTableText(m_shown, includeNisen())));
}

void MainWindow::showResults(const ResultView& view)
{
    m_shown = view;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        setResultText(slot, toQString(view.countText[slot]));
        setResultText(kFirstAmountIndex + slot, toQString(view.amountText[slot]));
    }
    setResultText(kTotalCountIndex, toQString(view.totalCountText));
    setResultText(kTotalAmountIndex, toQString(view.totalAmountText));
}

void MainWindow::clearResults()
{
    // Without this reset, copyResults would still put the cleared figures on the clipboard.
    m_shown = ResultView{};
    for (int i = 0; i < kResultLabelCount; ++i)
        setResultText(i, QString());
}

// Sets figure and spoken name together: with the meaning "一万円札の枚数" and the figure 3, the label is
// heard as "一万円札の枚数 3". An empty text brings back the meaning alone.
void MainWindow::setResultText(int index, const QString& text)
{
    FigureLabel* label = m_results[index];
    if (label->text() == text)
        return;
    label->setFigure(text);
    // A named label is heard by its name alone, so the figure goes into it.
    label->setAccessibleName(text.isEmpty() ? m_resultMeanings[index]
                                            : m_resultMeanings[index] + QLatin1Char(' ') + text);
}

void MainWindow::clear()
{
    clearResults();
    for (AmountEntry* entry : m_entries)
        entry->setText(QString());
}

// The figures on show were worked out under the other setting, so they are cleared, not
// recalculated; new ones appear at the next execute. With the switch off, both labels of
// kNisenSlot take kPanelColor but stay in place.
void MainWindow::switchNisen()
{
    clearResults();
    const QColor color = QColor::fromRgba(includeNisen() ? kResultColor : kPanelColor);
    setBackground(m_results[kNisenSlot], color);
    setBackground(m_results[kFirstAmountIndex + kNisenSlot], color);
}

// planPaste judges the whole text before any entry is touched, so a refused paste only beeps and
// leaves every entry as it was. An accepted one yields complete new texts, one per entry from
// entryIndex on, and setText passes each through AmountEntry's own regrouping.
void MainWindow::pasteInto(int entryIndex, QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a primary selection, as on Windows, a middle click does nothing and stays silent.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    AmountEntry* entry = m_entries[entryIndex];
    PasteTarget target;
    target.text = entry->text();
    target.cursor = entry->cursorPosition();
    // Qt gives -1 as the start when nothing is selected; the length is then 0.
    target.selectionStart = entry->selectionStart();
    target.selectionLength = int(entry->selectedText().size());
    // Counts the entry itself: kEntryCount for the first, 1 for the last. The loop below does not
    // check its index, so it relies on planPaste returning no more texts than this.
    target.entriesLeft = kEntryCount - entryIndex;

    const std::optional<QStringList> texts = planPaste(clipboard->text(mode), target);
    if (!texts) {
        m_desktop.beep();
        return;
    }
    for (int i = 0; i < texts->size(); ++i)
        m_entries[entryIndex + i]->setText(texts->at(i));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A disabled window cannot be closed: the About box is open over it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace tallivo
