#include "count/count_window.h"

#include "batch/count_list.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "count/history_model.h"
#include "print/print_report.h"
#include "ui/amount_entry.h"
#include "ui/data_folder.h"
#include "ui/paste.h"
#include "ui/settings.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tallivo {
namespace {

constexpr qreal kPoints = 10;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The columns of the count table.
enum Column { Name, Loose, Packs, Unit, Pieces, Value, Target, Deposit };

struct Heading {
    Column column;
    const char* text;
    const char* tooltip;
};

constexpr Heading kHeadings[] = {
    {Name, "金種", nullptr},
    {Loose, "バラ", "一枚ずつ数えた枚数"},
    {Packs, "帯封・棒金", "帯封 (札 100 枚) と棒金 (硬貨 50 枚) の数"},
    {Pieces, "枚数", nullptr},
    {Value, "金額", nullptr},
    {Target, "準備金", "釣銭準備金として残す枚数"},
    {Deposit, "入金", "入金する枚数"},
};

QString faceName(int slot)
{
    return QString::number(kDenominations[slot].faceValue);
}

QString yen(std::int64_t value)
{
    return toQString(formatAmount(value, kDisplayPattern));
}

// Zero written as 0, for totals that should always show a figure.
QString yenOrZero(std::int64_t value)
{
    const QString text = yen(value);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

std::int64_t entryValue(const AmountEntry* entry)
{
    return parseAmount(toStdString(entry->text())).value_or(0);
}

QLabel* figureLabel(QWidget* parent, const char* name, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(font);
    label->setAlignment(kRight);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("999,999,999")) + 8);
    return label;
}

} // namespace

QDateTime SystemCountDesk::now()
{
    return QDateTime::currentDateTime();
}

QString SystemCountDesk::exportPath(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("履歴を書き出す"), suggested,
                                        QStringLiteral("CSV ファイル (*.csv)"));
}

QString SystemCountDesk::pdfPath(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF に保存"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}

void SystemCountDesk::showError(QWidget* parent, const QString& message)
{
    QMessageBox::warning(parent, QStringLiteral("現金を数える"), message);
}

void SystemCountDesk::beep()
{
    QApplication::beep();
}

CountStorage defaultCountStorage()
{
    static QSettings settings = settingsFile(SettingsFile::Program);
    // The log holds what was counted: a folder an earlier version left open
    // to others is closed before the log is read (the log's writer makes it).
    const QString folder = dataFolder();
    if (QFileInfo::exists(folder))
        (void)privateDataFolder();
    return CountStorage{QDir(folder).filePath(QStringLiteral("count-history.csv")), &settings};
}

QColor CountWindow::balanceColor(Balance balance)
{
    switch (balance) {
    case Balance::Over:
        return QColor::fromRgba(rgb(0, 70, 200));
    case Balance::Short:
        return QColor::fromRgba(rgb(200, 0, 0));
    case Balance::Even:
        break;
    }
    return QColor::fromRgba(rgb(0, 128, 0));
}

CountWindow::CountWindow(CountDesk& desk, CountStorage storage, QWidget* parent)
    : QMainWindow(parent), m_desk(desk), m_storage(std::move(storage))
{
    setObjectName(QStringLiteral("CountWindow"));
    setWindowTitle(QStringLiteral("現金を数える - Tallivo"));
    setFont(japaneseFont(FontFace::PGothic, kPoints));

    auto* client = new QWidget(this);
    auto* columns = new QHBoxLayout(client);
    columns->addWidget(buildCountTable(), 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->addWidget(buildExpected());
    side->addWidget(buildFloat());
    side->addWidget(buildHistory(), 1);
    columns->addLayout(side, 1);
    setCentralWidget(client);
    buildMenus();
    buildFocusOrder();

    loadFloatDefaults();
    reloadHistory();
    recalculate();
    m_rows[0].loose->setFocus();
}

CountWindow::~CountWindow() = default;

QWidget* CountWindow::buildCountTable()
{
    auto* box = new QGroupBox(QStringLiteral("数えた現金"), this);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    const QFont figures = japaneseFont(FontFace::Gothic, kPoints);
    QFont bold = figures;
    bold.setBold(true);

    for (const Heading& heading : kHeadings) {
        auto* label = new QLabel(QString::fromUtf8(heading.text), box);
        label->setAlignment(heading.column == Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignCenter);
        if (heading.tooltip)
            label->setToolTip(QString::fromUtf8(heading.tooltip));
        grid->addWidget(label, 0, heading.column, 1, heading.column == Packs ? 2 : 1);
    }

    const int entryWidth =
        QFontMetrics(figures).horizontalAdvance(QStringLiteral("99,999,999")) + 12;
    auto makeEntry = [&](const QString& name, const QString& accessible, int width) {
        auto* entry = new AmountEntry(box);
        entry->setObjectName(name);
        entry->setFont(figures);
        entry->setAccessibleName(accessible);
        entry->setFixedWidth(width);
        connect(entry, &QLineEdit::textChanged, this, &CountWindow::recalculate);
        connect(entry, &AmountEntry::textRefused, this, [this] { m_desk.beep(); });
        return entry;
    };

    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Denomination& d = kDenominations[slot];
        const QString name = toQString(std::string(d.name));
        const QString face = faceName(slot);
        const bool note = d.kind == DenominationKind::Note;
        const int line = slot + 1;
        Row& row = m_rows[slot];

        auto* caption = new QLabel(name, box);
        grid->addWidget(caption, line, Name);
        row.loose =
            makeEntry(QStringLiteral("loose_") + face, name + QStringLiteral(" バラ"), entryWidth);
        row.loose->setToolTip(name + QStringLiteral("を一枚ずつ数えた枚数"));
        grid->addWidget(row.loose, line, Loose);
        row.packs = makeEntry(QStringLiteral("packs_") + face,
                              name + (note ? QStringLiteral(" 帯封") : QStringLiteral(" 棒金")),
                              entryWidth * 2 / 3);
        row.packs->setToolTip(note ? QStringLiteral("帯封の数 (一つ 100 枚)")
                                   : QStringLiteral("棒金の数 (一本 50 枚)"));
        grid->addWidget(row.packs, line, Packs);
        auto* unit = new QLabel(note ? QStringLiteral("帯") : QStringLiteral("本"), box);
        grid->addWidget(unit, line, Unit);
        row.pieces = figureLabel(box, "", figures);
        row.pieces->setObjectName(QStringLiteral("pieces_") + face);
        grid->addWidget(row.pieces, line, Pieces);
        row.value = figureLabel(box, "", figures);
        row.value->setObjectName(QStringLiteral("value_") + face);
        grid->addWidget(row.value, line, Value);
        row.target = makeEntry(QStringLiteral("target_") + face, name + QStringLiteral(" 準備金"),
                               entryWidth * 2 / 3);
        row.target->setToolTip(name + QStringLiteral("を釣銭準備金として残す枚数"));
        grid->addWidget(row.target, line, Target);
        row.deposit = figureLabel(box, "", figures);
        row.deposit->setObjectName(QStringLiteral("deposit_") + face);
        grid->addWidget(row.deposit, line, Deposit);
    }

    // A column copied from a spreadsheet fills the entries below.
    for (AmountEntry* Row::*member : {&Row::loose, &Row::packs, &Row::target}) {
        std::vector<AmountEntry*> column;
        for (Row& row : m_rows)
            column.push_back(row.*member);
        for (std::size_t i = 0; i < column.size(); ++i)
            connect(column[i], &AmountEntry::pasteRequested, this,
                    [this, column, i](QClipboard::Mode mode) { pasteInto(column, i, mode); });
    }

    const int totals = kSlotCount + 1;
    auto* caption = new QLabel(QStringLiteral("合計"), box);
    caption->setFont(bold);
    grid->addWidget(caption, totals, Name);
    m_totalPieces = figureLabel(box, "totalPieces", bold);
    grid->addWidget(m_totalPieces, totals, Pieces);
    m_totalAmount = figureLabel(box, "totalAmount", bold);
    grid->addWidget(m_totalAmount, totals, Value);
    m_keptTotal = figureLabel(box, "keptTotal", bold);
    grid->addWidget(m_keptTotal, totals, Target);
    m_depositTotal = figureLabel(box, "depositTotal", bold);
    grid->addWidget(m_depositTotal, totals, Deposit);

    auto* hint = new QLabel(
        QStringLiteral("Tab と Enter で下の行へ進みます。帯封は札 100 枚、棒金は硬貨 50 枚です。"),
        box);
    hint->setWordWrap(true);
    grid->addWidget(hint, totals + 1, Name, 1, Deposit + 1);
    auto* commands = new QHBoxLayout;
    const std::tuple<const char*, const char*, void (CountWindow::*)()> buttons[] = {
        {"print", "印刷…", &CountWindow::previewPrint},
        {"savePdf", "PDF に保存…", &CountWindow::savePdf},
        {"clear", "クリア", &CountWindow::clearCount},
    };
    commands->addStretch(1);
    for (const auto& [name, caption, slot] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), box);
        button->setObjectName(QString::fromUtf8(name));
        connect(button, &QPushButton::clicked, this, slot);
        commands->addWidget(button);
    }
    grid->addLayout(commands, totals + 2, Name, 1, Deposit + 1);
    return box;
}

QWidget* CountWindow::buildExpected()
{
    auto* box = new QGroupBox(QStringLiteral("予定額と過不足"), this);
    auto* grid = new QGridLayout(box);
    const QFont figures = japaneseFont(FontFace::Gothic, kPoints);
    const int width = QFontMetrics(figures).horizontalAdvance(QStringLiteral("99,999,999")) + 12;
    auto makeEntry = [&](const char* name, const QString& accessible) {
        auto* entry = new AmountEntry(box);
        entry->setObjectName(QString::fromUtf8(name));
        entry->setFont(figures);
        entry->setFixedWidth(width);
        entry->setAccessibleName(accessible);
        connect(entry, &QLineEdit::textChanged, this, &CountWindow::recalculate);
        connect(entry, &AmountEntry::textRefused, this, [this] { m_desk.beep(); });
        return entry;
    };

    m_expectedFromParts = new QRadioButton(QStringLiteral("内訳から (&B)"), box);
    m_expectedFromParts->setObjectName(QStringLiteral("expectedFromParts"));
    m_expectedDirect = new QRadioButton(QStringLiteral("直接入力 (&D)"), box);
    m_expectedDirect->setObjectName(QStringLiteral("expectedDirect"));
    auto* group = new QButtonGroup(box);
    group->addButton(m_expectedFromParts);
    group->addButton(m_expectedDirect);
    m_expectedFromParts->setChecked(true);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { recalculate(); });

    m_openingFund = makeEntry("openingFund", QStringLiteral("釣銭準備金"));
    m_cashSales = makeEntry("cashSales", QStringLiteral("現金売上"));
    m_payouts = makeEntry("payouts", QStringLiteral("支払"));
    m_expectedEntry = makeEntry("expectedEntry", QStringLiteral("予定額"));
    // Choosing how 予定額 is given takes the typing to its first entry.
    connect(m_expectedFromParts, &QRadioButton::clicked, this,
            [this] { m_openingFund->setFocus(Qt::OtherFocusReason); });
    connect(m_expectedDirect, &QRadioButton::clicked, this,
            [this] { m_expectedEntry->setFocus(Qt::OtherFocusReason); });

    int line = 0;
    grid->addWidget(m_expectedFromParts, line++, 0, 1, 3);
    const std::pair<const char*, AmountEntry*> parts[] = {
        {"釣銭準備金", m_openingFund}, {"＋ 現金売上", m_cashSales}, {"－ 支払", m_payouts}};
    for (const auto& [caption, entry] : parts) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), box), line, 0);
        grid->addWidget(entry, line, 1);
        grid->addWidget(new QLabel(QStringLiteral("円"), box), line++, 2);
    }
    grid->addWidget(m_expectedDirect, line, 0);
    grid->addWidget(m_expectedEntry, line, 1);
    grid->addWidget(new QLabel(QStringLiteral("円"), box), line++, 2);

    grid->addWidget(new QLabel(QStringLiteral("予定額"), box), line, 0);
    m_expected = figureLabel(box, "expected", figures);
    grid->addWidget(m_expected, line++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("過不足"), box), line, 0);
    m_balance = new QLabel(box);
    m_balance->setObjectName(QStringLiteral("balance"));
    QFont big = japaneseFont(FontFace::Gothic, kPoints + 4);
    big.setBold(true);
    m_balance->setFont(big);
    m_balance->setAlignment(kRight);
    grid->addWidget(m_balance, line++, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CountWindow::buildFloat()
{
    auto* box = new QGroupBox(QStringLiteral("釣銭準備金 (残す額) と入金"), this);
    auto* grid = new QGridLayout(box);
    const QFont figures = japaneseFont(FontFace::Gothic, kPoints);
    m_floatByCounts =
        new QRadioButton(QStringLiteral("金種ごとに残す (表の「準備金」欄) (&K)"), box);
    m_floatByCounts->setObjectName(QStringLiteral("floatByCounts"));
    m_floatByAmount = new QRadioButton(QStringLiteral("金額で残す (小銭を残す) (&A)"), box);
    m_floatByAmount->setObjectName(QStringLiteral("floatByAmount"));
    auto* group = new QButtonGroup(box);
    group->addButton(m_floatByCounts);
    group->addButton(m_floatByAmount);
    m_floatByCounts->setChecked(true);
    connect(m_floatByAmount, &QRadioButton::toggled, this, &CountWindow::switchFloatMode);

    m_floatAmount = new AmountEntry(box);
    m_floatAmount->setObjectName(QStringLiteral("floatAmount"));
    m_floatAmount->setFont(figures);
    m_floatAmount->setAccessibleName(QStringLiteral("残す金額"));
    m_floatAmount->setFixedWidth(
        QFontMetrics(figures).horizontalAdvance(QStringLiteral("99,999,999")) + 12);
    connect(m_floatAmount, &QLineEdit::textChanged, this, &CountWindow::recalculate);
    connect(m_floatByAmount, &QRadioButton::clicked, this,
            [this] { m_floatAmount->setFocus(Qt::OtherFocusReason); });
    connect(m_floatAmount, &AmountEntry::textRefused, this, [this] { m_desk.beep(); });

    m_floatStatus = new QLabel(box);
    m_floatStatus->setObjectName(QStringLiteral("floatStatus"));
    m_floatStatus->setWordWrap(true);

    grid->addWidget(m_floatByCounts, 0, 0, 1, 3);
    grid->addWidget(m_floatByAmount, 1, 0);
    grid->addWidget(m_floatAmount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("円"), box), 1, 2);
    grid->addWidget(m_floatStatus, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return box;
}

QWidget* CountWindow::buildHistory()
{
    auto* box = new QGroupBox(QStringLiteral("記録"), this);
    auto* layout = new QVBoxLayout(box);
    auto* noteLine = new QHBoxLayout;
    noteLine->addWidget(new QLabel(QStringLiteral("メモ"), box));
    m_note = new QLineEdit(box);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setMaxLength(int(batch::kMaxNoteCharacters));
    m_note->setAccessibleName(QStringLiteral("メモ"));
    m_note->setPlaceholderText(QStringLiteral("例: レジ1 締め 担当 山田"));
    noteLine->addWidget(m_note, 1);
    m_save = new QPushButton(QStringLiteral("記録する (&S)"), box);
    m_save->setObjectName(QStringLiteral("saveRecord"));
    connect(m_save, &QPushButton::clicked, this, &CountWindow::saveRecord);
    connect(m_note, &QLineEdit::returnPressed, this, &CountWindow::saveRecord);
    noteLine->addWidget(m_save);
    layout->addLayout(noteLine);

    m_historyModel = new HistoryModel(this);
    m_historyView = new QTableView(box);
    m_historyView->setObjectName(QStringLiteral("history"));
    m_historyView->setAccessibleName(QStringLiteral("記録した計数"));
    m_historyView->setModel(m_historyModel);
    m_historyView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historyView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_historyView->verticalHeader()->hide();
    // The note takes the room the figures leave.
    m_historyView->horizontalHeader()->setSectionResizeMode(HistoryModel::Note,
                                                            QHeaderView::Stretch);
    m_historyView->setMinimumSize(440, 140);
    layout->addWidget(m_historyView, 1);

    auto* foot = new QHBoxLayout;
    m_historyStatus = new QLabel(box);
    m_historyStatus->setObjectName(QStringLiteral("historyStatus"));
    m_historyStatus->setWordWrap(true);
    foot->addWidget(m_historyStatus, 1);
    auto* exportButton = new QPushButton(QStringLiteral("書き出す… (&E)"), box);
    exportButton->setObjectName(QStringLiteral("exportHistory"));
    connect(exportButton, &QPushButton::clicked, this, &CountWindow::exportHistory);
    foot->addWidget(exportButton);
    layout->addLayout(foot);
    return box;
}

void CountWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル (&F)"));
    m_saveAction = file->addAction(QStringLiteral("記録する (&S)"), this, &CountWindow::saveRecord);
    m_saveAction->setObjectName(QStringLiteral("saveAction"));
    m_saveAction->setShortcut(QKeySequence::Save);
    m_exportAction =
        file->addAction(QStringLiteral("履歴を書き出す… (&E)"), this, &CountWindow::exportHistory);
    m_exportAction->setObjectName(QStringLiteral("exportAction"));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    m_printAction = file->addAction(QStringLiteral("印刷… (&P)"), this, &CountWindow::previewPrint);
    m_printAction->setObjectName(QStringLiteral("printAction"));
    m_printAction->setShortcut(QKeySequence::Print);
    m_pdfAction = file->addAction(QStringLiteral("PDF に保存… (&D)"), this, &CountWindow::savePdf);
    m_pdfAction->setObjectName(QStringLiteral("pdfAction"));
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("閉じる (&C)"), this, &QWidget::close);
    close->setObjectName(QStringLiteral("closeAction"));
    close->setShortcut(QKeySequence::Close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集 (&E)"));
    m_clearAction =
        edit->addAction(QStringLiteral("数えた枚数をクリア (&L)"), this, &CountWindow::clearCount);
    m_clearAction->setObjectName(QStringLiteral("clearAction"));
    m_clearAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
}

void CountWindow::buildFocusOrder()
{
    // Down the rows: the loose pieces, then the packs, then the float's
    // targets, then the figures of 予定額, then the float's amount and the note.
    std::vector<QWidget*> order;
    for (AmountEntry* Row::*column : {&Row::loose, &Row::packs, &Row::target}) {
        for (Row& row : m_rows)
            order.push_back(row.*column);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_expectedFromParts, m_openingFund, m_cashSales, m_payouts, m_expectedDirect,
             m_expectedEntry, m_floatByCounts, m_floatByAmount, m_floatAmount, m_note, m_save,
             m_historyView})
        order.push_back(w);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Enter moves on as Tab does, to the next entry that takes input.
    std::vector<AmountEntry*> entries;
    for (QWidget* w : order) {
        if (auto* entry = qobject_cast<AmountEntry*>(w))
            entries.push_back(entry);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        connect(entries[i], &QLineEdit::returnPressed, this, [this, entries, i] {
            for (std::size_t next = i + 1; next < entries.size(); ++next) {
                if (entries[next]->isEnabled() && !entries[next]->isReadOnly()) {
                    entries[next]->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
            m_note->setFocus(Qt::TabFocusReason);
        });
    }
}

void CountWindow::recalculate()
{
    if (m_updating)
        return;
    CountInputs inputs;
    for (int slot = 0; slot < kSlotCount; ++slot)
        inputs.count.set(slot, entryValue(m_rows[slot].loose), entryValue(m_rows[slot].packs));

    const bool fromParts = m_expectedFromParts->isChecked();
    for (AmountEntry* entry : {m_openingFund, m_cashSales, m_payouts})
        entry->setEnabled(fromParts);
    m_expectedEntry->setEnabled(!fromParts);
    if (fromParts) {
        const bool any = !m_openingFund->text().isEmpty() || !m_cashSales->text().isEmpty() ||
                         !m_payouts->text().isEmpty();
        if (any)
            inputs.expectedParts = ExpectedCash{entryValue(m_openingFund), entryValue(m_cashSales),
                                                entryValue(m_payouts)};
    } else if (!m_expectedEntry->text().isEmpty()) {
        inputs.expected = entryValue(m_expectedEntry);
    }

    if (m_floatByAmount->isChecked()) {
        inputs.floatAmount = entryValue(m_floatAmount);
    } else {
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_targets[slot] = entryValue(m_rows[slot].target);
        inputs.floatCounts = m_targets;
    }
    storeFloatDefaults();
    m_sheet = workOutCount(inputs);
    showSheet();
}

void CountWindow::setFigure(QLabel* label, const QString& meaning, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
    // A named label is heard by its name alone, so the figure goes into it.
    label->setAccessibleName(text.isEmpty() ? meaning : meaning + QLatin1Char(' ') + text);
}

void CountWindow::showSheet()
{
    const CashCount& count = m_sheet.count();
    const FloatPlan& plan = *m_sheet.floatPlan;
    const bool byAmount = m_floatByAmount->isChecked();
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor shortColor = balanceColor(Balance::Short);

    m_updating = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Row& row = m_rows[slot];
        const QString name = toQString(std::string(kDenominations[slot].name));
        setFigure(row.pieces, name + QStringLiteral(" 枚数"), yen(count.pieces(slot)));
        setFigure(row.value, name + QStringLiteral(" 金額"), yen(count.value(slot)));
        if (byAmount)
            row.target->setText(plan.feasible() ? yen(plan.kept[slot]) : QString());
        const bool lacking = plan.shortfall[slot] > 0;
        setForeground(row.deposit, lacking ? shortColor : normal);
        setFigure(row.deposit, name + QStringLiteral(" 入金"),
                  lacking ? QStringLiteral("不足 ") + yen(plan.shortfall[slot])
                  : plan.status == FloatStatus::Short && byAmount ? QString()
                                                                  : yen(plan.deposit[slot]));
    }
    m_updating = false;

    setFigure(m_totalPieces, QStringLiteral("合計枚数"), yenOrZero(count.totalPieces()));
    setFigure(m_totalAmount, QStringLiteral("合計金額"), yenOrZero(count.totalAmount()));
    const bool kept = plan.feasible();
    setFigure(m_keptTotal, QStringLiteral("準備金の合計"),
              kept ? yenOrZero(plan.keptAmount()) : QString());
    setFigure(m_depositTotal, QStringLiteral("入金の合計"),
              kept ? yenOrZero(plan.depositAmount()) : QString());

    if (m_sheet.expected) {
        setForeground(m_expected, normal);
        setFigure(m_expected, QStringLiteral("予定額"),
                  yenOrZero(*m_sheet.expected) + QStringLiteral(" 円"));
    } else {
        setForeground(m_expected, shortColor);
        setFigure(m_expected, QStringLiteral("予定額"), toQString(m_sheet.expectedError));
    }
    if (m_sheet.discrepancy) {
        setForeground(m_balance, balanceColor(m_sheet.discrepancy->balance));
        setFigure(m_balance, QStringLiteral("過不足"),
                  toQString(describeDiscrepancy(*m_sheet.discrepancy)));
    } else {
        setForeground(m_balance, normal);
        setFigure(m_balance, QStringLiteral("過不足"), QStringLiteral("―"));
    }

    QString status;
    switch (plan.status) {
    case FloatStatus::Kept:
        status = QStringLiteral("入金 %1 円、準備金 %2 円")
                     .arg(yenOrZero(plan.depositAmount()), yenOrZero(plan.keptAmount()));
        break;
    case FloatStatus::Short: {
        QStringList lacking;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (plan.shortfall[slot] > 0)
                lacking << toQString(std::string(kDenominations[slot].name)) +
                               QStringLiteral("が ") + yen(plan.shortfall[slot]) +
                               QStringLiteral(" 枚");
        }
        status = QStringLiteral("準備金を残せません: ") + lacking.join(QStringLiteral("、")) +
                 QStringLiteral("足りません");
        break;
    }
    case FloatStatus::OutOfRange:
        status = QStringLiteral("残す金額は %1 円までです").arg(yen(kMaxFloatAmount));
        break;
    }
    setForeground(m_floatStatus, plan.feasible() ? normal : shortColor);
    setFigure(m_floatStatus, QStringLiteral("準備金と入金"), status);
}

void CountWindow::switchFloatMode()
{
    const bool byAmount = m_floatByAmount->isChecked();
    m_floatAmount->setEnabled(byAmount);
    m_updating = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        AmountEntry* target = m_rows[slot].target;
        target->setReadOnly(byAmount);
        target->setFocusPolicy(byAmount ? Qt::NoFocus : Qt::StrongFocus);
        // Worked out, not typed: shown on the window's ground like the figures.
        QPalette look = target->palette();
        look.setBrush(QPalette::Base, byAmount ? palette().window() : palette().base());
        target->setPalette(look);
        // Back from an amount, the targets the user gave come back.
        if (!byAmount)
            target->setText(yen(m_targets[slot]));
    }
    m_updating = false;
    storeFloatDefaults();
    recalculate();
}

void CountWindow::storeFloatDefaults() const
{
    if (!m_storage.settings || m_updating)
        return;
    QSettings& kept = *m_storage.settings;
    writeSetting(kept, settings::kFloatMode,
                 m_floatByAmount->isChecked() ? QStringLiteral("amount")
                                              : QStringLiteral("counts"));
    writeSetting(kept, settings::kFloatTargets, toQString(batch::formatCountList(m_targets)));
    writeSetting(kept, settings::kFloatAmount, m_floatAmount->text());
}

void CountWindow::loadFloatDefaults()
{
    if (!m_storage.settings)
        return;
    const QSettings& kept = *m_storage.settings;
    const batch::CountListReading targets =
        batch::readCountList(toStdString(readSetting(kept, settings::kFloatTargets).toString()));
    m_updating = true;
    if (targets.ok()) {
        m_targets = targets.pieces;
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_rows[slot].target->setText(yen(m_targets[slot]));
    }
    m_floatAmount->setText(readSetting(kept, settings::kFloatAmount).toString());
    const bool byAmount =
        readSetting(kept, settings::kFloatMode).toString() == QStringLiteral("amount");
    (byAmount ? m_floatByAmount : m_floatByCounts)->setChecked(true);
    m_updating = false;
    switchFloatMode();
}

void CountWindow::pasteInto(const std::vector<AmountEntry*>& column, std::size_t index,
                            QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    AmountEntry* entry = column[index];
    if (entry->isReadOnly())
        return;
    PasteTarget target;
    target.text = entry->text();
    target.cursor = entry->cursorPosition();
    target.selectionStart = entry->selectionStart();
    target.selectionLength = int(entry->selectedText().size());
    target.entriesLeft = int(column.size() - index);
    const std::optional<QStringList> texts = planPaste(clipboard->text(mode), target);
    if (!texts) {
        m_desk.beep();
        return;
    }
    for (int i = 0; i < texts->size(); ++i)
        column[index + std::size_t(i)]->setText(texts->at(i));
}

void CountWindow::saveRecord()
{
    batch::CountRecord record;
    const QDateTime now = m_desk.now();
    // With its offset, so that a log read elsewhere still tells the moment.
    record.savedAt = toStdString(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
    record.note = toStdString(m_note->text().simplified());
    record.pieces = m_sheet.count().pieces();
    record.expected = m_sheet.expected;
    if (m_sheet.floatPlan && m_sheet.floatPlan->feasible()) {
        record.deposit = m_sheet.floatPlan->depositAmount();
        record.kept = m_sheet.floatPlan->keptAmount();
    }
    if (const Result<void> appended =
            batch::appendRecord(toStdString(m_storage.historyPath), record);
        !appended) {
        m_desk.showError(this, QStringLiteral("記録できませんでした: ") +
                                   toQString(appended.error().reason));
        return;
    }
    m_note->clear();
    reloadHistory();
    m_historyStatus->setText(QStringLiteral("%1 に記録しました。").arg(shownTime(record.savedAt)));
    emit recordSaved();
}

void CountWindow::reloadHistory()
{
    Result<batch::HistoryReading> read = batch::readHistoryFile(toStdString(m_storage.historyPath));
    const batch::HistoryReading reading = read ? std::move(*read) : batch::HistoryReading{};
    m_history = reading.records;
    m_historyModel->setRecords(reading.records);
    m_historyView->resizeColumnsToContents();
    if (!read) {
        m_historyStatus->setText(toQString(read.error().reason));
    } else if (!reading.problems.empty()) {
        const batch::ReadProblem& first = reading.problems.front();
        m_historyStatus->setText(QStringLiteral("履歴の %1 行が読めません (%2 行目: %3)")
                                     .arg(reading.problems.size())
                                     .arg(first.line)
                                     .arg(toQString(first.reason)));
    } else {
        m_historyStatus->setText(QStringLiteral("%1 件").arg(m_history.size()));
    }
}

void CountWindow::exportHistory()
{
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("現金実査の記録.csv"));
    const QString path = m_desk.exportPath(this, suggested);
    if (path.isEmpty())
        return;
    const std::string csv = batch::exportHistoryCsv(m_history);
    if (const Result<void> written =
            writeWhole(path, QByteArray(csv.data(), qsizetype(csv.size())));
        !written) {
        m_desk.showError(
            this, QStringLiteral("書き出せませんでした: %1: %2")
                      .arg(QDir::toNativeSeparators(path), toQString(written.error().reason)));
        return;
    }
    m_historyStatus->setText(QStringLiteral("%1 件を %2 に書き出しました。")
                                 .arg(m_history.size())
                                 .arg(QFileInfo(path).fileName()));
}

CountReport CountWindow::report() const
{
    return CountReport{m_sheet, m_desk.now(), m_note->text().simplified()};
}

void CountWindow::previewPrint()
{
    // The preview shows the count as it is now; it is modal to this window.
    m_printed = report();
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(print::pageLayoutFor(print::PageSetup{}));
    }
    auto* preview = new QPrintPreviewDialog(m_printer.get(), this);
    preview->setObjectName(QStringLiteral("countPrintPreview"));
    preview->setWindowTitle(QStringLiteral("印刷プレビュー - 現金計数表"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        if (const Result<void> printed = printCount(*printer, m_printed); !printed)
            m_desk.showError(this, toQString(printed.error().reason));
    });
    preview->open();
}

void CountWindow::savePdf()
{
    const CountReport page = report();
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(page.countedAt.toString(QStringLiteral("現金計数表_yyyyMMdd_HHmm.pdf")));
    const QString path = m_desk.pdfPath(this, suggested);
    if (path.isEmpty())
        return;
    if (const Result<void> written = writeCountPdf(path, page); !written)
        m_desk.showError(this, QStringLiteral("PDF に保存できませんでした: ") +
                                   toQString(written.error().reason));
}

void CountWindow::clearCount()
{
    m_updating = true;
    for (Row& row : m_rows) {
        row.loose->clear();
        row.packs->clear();
    }
    for (AmountEntry* entry : {m_cashSales, m_payouts, m_expectedEntry})
        entry->clear();
    m_note->clear();
    m_updating = false;
    recalculate();
    m_rows[0].loose->setFocus();
}

} // namespace tallivo
