/*
 * Builds the window where cash is counted by denomination and keeps its figures in step with what
 * is typed. A text change in an entry runs recalculate, which gathers the entries into
 * CountInputs, has workOutCount make m_sheet of them and calls showSheet to write the result into
 * the labels. Saving, printing and the PDF take the count from m_sheet and do not read the entries
 * again. m_updating is the shared guard: while it is set, text put in by the code itself starts no
 * calculation and stores no settings. File choices, error messages, the clock and the beep go
 * through the CountDesk passed in, while the log's path and the settings come from CountStorage.
 */
#include "count/count_window.h"

#include "batch/count_list.h"
#include "batch/count_table.h"
#include "core/amount_text.h"
#include "core/bank_order.h"
#include "count/count_panels.h"
#include "count/history_model.h"
#include "print/print_preview.h"
#include "print/print_report.h"
#include "ui/data_folder.h"
#include "ui/number_entry.h"
#include "ui/paste.h"
#include "ui/settings.h"
#include "ui/toolkit.h"
#include "ui/whole_file.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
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
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tallivo {
namespace {

// Size passed to japaneseFont for the window and its figures; 過不足 adds 4 to it and is shown at 14.
constexpr qreal kPoints = 10;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The columns of the count table.
enum Column { Name, Loose, Packs, Unit, Pieces, Value, Target, Deposit };

// One heading over the count table. The texts are UTF-8, and a null tooltip means the label gets
// none.
struct Heading {
    Column column;
    const char* text;
    const char* tooltip;
};

// Seven headings for eight columns: Unit has none of its own, as the heading of Packs spans both.
// A column added between those two would fall under that span.
constexpr Heading kHeadings[] = {
    {Name, "金種", nullptr},
    {Loose, "バラ", "一枚ずつ数えた枚数"},
    {Packs, "帯封・棒金", "帯封 (札 100 枚) と棒金 (硬貨 50 枚) の数"},
    {Pieces, "枚数", nullptr},
    {Value, "金額", nullptr},
    {Target, "準備金", "釣銭準備金として残す枚数"},
    {Deposit, "入金", "入金する枚数"},
};

// The face value as plain digits, the tail of a row's object names: a face value of 1000 gives
// loose_1000, packs_1000 and so on.
QString faceName(int slot)
{
    return QString::number(kDenominations[slot].faceValue);
}

// Also fills the 準備金 entries with numbers of pieces, so a change of pattern here shows there too,
// not just in amounts.
QString yen(std::int64_t value)
{
    return toQString(formatAmount(value, kDisplayPattern));
}

// An entry without a value counts as 0. Where an empty entry must differ from a typed 0, as for
// 予定額, recalculate tests the text itself.
std::int64_t entryValue(const NumberEntry* entry)
{
    return entry->value().value_or(0);
}

// A cell for a figure, wide enough for the widest text it can show.
QLabel* figureLabel(QWidget* parent, const char* name, const QFont& font, const QString& widest)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(font);
    label->setAlignment(kRight);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Frame and margin are counted on both sides, with 8 pixels to spare, so the column keeps its
    // width as the figures grow.
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(widest) +
                           2 * (label->frameWidth() + label->margin()) + 8);
    return label;
}

// Borrowed from the count table, so that limits in tooltips and the widths measured for labels are
// written in its format.
QString grouped(std::int64_t value)
{
    return toQString(batch::CountTable::grouped(value));
}

// The largest figures the count can come to, from the entries' limits.
std::int64_t maxValue(int slot)
{
    // The most pieces the entries of this slot allow, loose and packed, times the face value. It
    // sizes labels and limits nothing itself.
    return maxCountedPieces(slot) * kDenominations[slot].faceValue;
}

// With true the sum of the amounts, with false the sum of the pieces, over all slots. Used for the
// width of the labels in the 合計 row.
std::int64_t maxTotal(bool value)
{
    std::int64_t total = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        total += value ? maxValue(slot) : maxCountedPieces(slot);
    return total;
}

} // namespace

// Local time, without a fixed offset; saveRecord adds the offset before the time goes into the
// log.
QDateTime SystemCountDesk::now()
{
    return QDateTime::currentDateTime();
}

// The encoding is told by the filter the user picked, compared with the very text given to the
// dialog, so both must come from the same string. An empty path means the user cancelled, and
// encoding is set even then.
QString SystemCountDesk::exportPath(QWidget* parent, const QString& suggested,
                                    batch::Encoding& encoding)
{
    const QString utf8 = QStringLiteral("CSV UTF-8 (BOM 付き) (*.csv)");
    const QString sjis = QStringLiteral("CSV Shift_JIS (古い表計算ソフト向け) (*.csv)");
    // Goes in as the filter selected at first and comes back as the one chosen.
    QString chosen = utf8;
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("履歴を書き出す"), suggested,
                                     utf8 + QStringLiteral(";;") + sjis, &chosen);
    encoding = chosen == sjis ? batch::Encoding::Cp932 : batch::Encoding::Utf8;
    return path;
}

QString SystemCountDesk::pdfPath(QWidget* parent, const QString& suggested)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("PDF に保存"), suggested,
                                        QStringLiteral("PDF (*.pdf)"));
}

// The dialog opens at the profile in use, so another one beside it is quickly found. Cancelling
// gives an empty path, which chooseFeeProfile takes as no change.
QString SystemCountDesk::feeProfilePath(QWidget* parent, const QString& current)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("手数料表を選ぶ"), current,
                                        QStringLiteral("手数料表 (*.txt);;すべてのファイル (*)"));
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
    // CountStorage carries a bare pointer to this object, so it must outlive the windows given it.
    // Being static, it lasts until the program ends and is shared by all calls.
    static QSettings settings = settingsFile(SettingsFile::Program);
    // The log holds what was counted: a folder an earlier version left open
    // to others is closed before the log is read (the log's writer makes it).
    const QString folder = dataFolder();
    if (QFileInfo::exists(folder))
        (void)privateDataFolder();
    return CountStorage{QDir(folder).filePath(QStringLiteral("count-history.csv")), &settings};
}

// Blue for over, red for short and green for even. showSheet uses the red for shortfalls in
// deposits, 予定額 and the float's status as well, so a new colour here changes those too.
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

// The settings pointer in storage may be null; the window then works as usual but remembers no
// float, registers or fee profile. The font is set before the parts are built because the
// history's row height is measured from it.
CountWindow::CountWindow(CountDesk& desk, CountStorage storage, QWidget* parent)
    : QMainWindow(parent), m_desk(desk), m_storage(std::move(storage))
{
    setObjectName(QStringLiteral("CountWindow"));
    setWindowTitle(QStringLiteral("現金を数える - Tallivo"));
    setFont(japaneseFont(FontFace::PGothic, kPoints));

    m_parts = new PartsArea(this);
    QBoxLayout* columns = m_parts->parts();
    columns->addWidget(buildCountTable(), 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->addWidget(buildExpected());
    side->addWidget(buildFloat());
    side->addWidget(buildHistory(), 1);
    columns->addLayout(side, 1);
    setCentralWidget(m_parts);
    buildMenus();
    // Comes after the parts are built: it links widgets from all of them and would otherwise use
    // pointers not yet set.
    buildFocusOrder();

    // Must come before the first recalculate. That call stores the float settings as they stand in
    // the window, so running it sooner would write empty entries over the float kept from last
    // time.
    loadFloatDefaults();
    reloadHistory();
    // With no settings loadFloatDefaults returns at once, and this call is then the one that fills
    // the figures for the first time.
    recalculate();
    m_rows[0].loose->setFocus();

    // Where it fits, the window opens as it always has: at the size Qt gives
    // a new window (its size hint, within two thirds of the screen), never
    // smaller than its parts side by side. Where it does not, the window is
    // made to fit the screen as it is shown, and its parts scroll.
    const QSize menus(0, menuBar()->sizeHint().height());
    // The order of the two limits matters: expandedTo comes last, so the side-by-side size wins
    // over two thirds of the screen. On a screen 1200 wide the limit is 800, but parts needing 900
    // open the window at 900.
    resize((m_parts->sizeHint() + menus)
               .boundedTo(screen()->availableGeometry().size() * 2 / 3)
               .expandedTo(m_parts->sideBySide() + menus));
}

CountWindow::~CountWindow() = default;

// Fills m_rows, whose index is the denomination slot that kDenominations, m_targets and the sheet
// share. Grid row 0 holds the headings, so a slot sits in row slot + 1; the totals, the hint and
// the buttons take the three rows after the last slot.
QWidget* CountWindow::buildCountTable()
{
    auto* box = new QGroupBox(QStringLiteral("数えた現金"), this);
    box->setObjectName(QStringLiteral("countTable"));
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

    auto makeEntry = [&](const QString& name, const QString& accessible, std::int64_t maximum) {
        auto* entry = new NumberEntry(box);
        entry->setObjectName(name);
        entry->setFont(figures);
        entry->setAccessibleName(accessible);
        entry->setMaximum(maximum);
        // The width is frozen from the size hint as it stands now, so the font and the maximum
        // have to be set first.
        entry->setFixedWidth(entry->sizeHint().width());
        // textChanged is also emitted for setText and clear called by the code, unlike textEdited.
        // That lets a pasted column recalculate, and it is why m_updating is needed where the code
        // fills entries itself.
        connect(entry, &QLineEdit::textChanged, this, &CountWindow::recalculate);
        connect(entry, &NumberEntry::textRefused, this, [this] { m_desk.beep(); });
        return entry;
    };

    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Denomination& d = kDenominations[slot];
        const QString name = toQString(std::string(d.name));
        const QString face = faceName(slot);
        const bool note = d.kind == DenominationKind::Note;
        const int line = slot + 1;
        // A reference into m_rows, so the pointers stored below are the ones recalculate and
        // showSheet use later.
        Row& row = m_rows[slot];

        auto* caption = new QLabel(name, box);
        grid->addWidget(caption, line, Name);
        row.loose = makeEntry(QStringLiteral("loose_") + face, name + QStringLiteral(" バラ"),
                              kMaxLooseCount);
        row.loose->setToolTip(
            name + QStringLiteral("を一枚ずつ数えた枚数 (%1 枚まで)").arg(grouped(kMaxLooseCount)));
        grid->addWidget(row.loose, line, Loose);
        row.packs = makeEntry(QStringLiteral("packs_") + face,
                              name + (note ? QStringLiteral(" 帯封") : QStringLiteral(" 棒金")),
                              kMaxPackCount);
        row.packs->setToolTip((note ? QStringLiteral("帯封の数 (一つ 100 枚、%1 帯まで)")
                                    : QStringLiteral("棒金の数 (一本 50 枚、%1 本まで)"))
                                  .arg(grouped(kMaxPackCount)));
        grid->addWidget(row.packs, line, Packs);
        auto* unit = new QLabel(note ? QStringLiteral("帯") : QStringLiteral("本"), box);
        grid->addWidget(unit, line, Unit);
        row.pieces = figureLabel(box, "", figures, grouped(maxCountedPieces(slot)));
        row.pieces->setObjectName(QStringLiteral("pieces_") + face);
        grid->addWidget(row.pieces, line, Pieces);
        row.value = figureLabel(box, "", figures, grouped(maxValue(slot)));
        row.value->setObjectName(QStringLiteral("value_") + face);
        grid->addWidget(row.value, line, Value);
        // At most what a drawer can hold of it: the float is part of the count.
        row.target = makeEntry(QStringLiteral("target_") + face, name + QStringLiteral(" 準備金"),
                               maxCountedPieces(slot));
        row.target->setToolTip(name + QStringLiteral("を釣銭準備金として残す枚数 (%1 枚まで)")
                                          .arg(grouped(maxCountedPieces(slot))));
        grid->addWidget(row.target, line, Target);
        // Measured with 不足 in front of the figure, since a deposit can come out as a shortfall and
        // that text is the longest.
        row.deposit = figureLabel(box, "", figures,
                                  QStringLiteral("不足 ") + grouped(maxCountedPieces(slot)));
        row.deposit->setObjectName(QStringLiteral("deposit_") + face);
        grid->addWidget(row.deposit, line, Deposit);
    }

    // One width down the 準備金 column: the widest any of its rows can show.
    int targetWidth = 0;
    for (const Row& row : m_rows)
        targetWidth = std::max(targetWidth, row.target->sizeHint().width());
    // Replaces the width makeEntry gave each entry from its own limit. A second pass is needed
    // because the widest is known only after all rows have been looked at.
    for (Row& row : m_rows)
        row.target->setFixedWidth(targetWidth);

    // A column copied from a spreadsheet fills the entries below.
    for (NumberEntry* Row::*member : {&Row::loose, &Row::packs, &Row::target}) {
        // Made anew for each of the three columns and copied into every connection along with the
        // entry's index, so the handlers do not depend on this local list. The order is that of
        // the rows, which pasteInto relies on to fill downwards.
        std::vector<NumberEntry*> column;
        for (Row& row : m_rows)
            column.push_back(row.*member);
        for (std::size_t i = 0; i < column.size(); ++i)
            connect(column[i], &NumberEntry::pasteRequested, this,
                    [this, column, i](QClipboard::Mode mode) { pasteInto(column, i, mode); });
    }

    const int totals = kSlotCount + 1;
    auto* caption = new QLabel(QStringLiteral("合計"), box);
    caption->setFont(bold);
    grid->addWidget(caption, totals, Name);
    m_totalPieces = figureLabel(box, "totalPieces", bold, grouped(maxTotal(false)));
    grid->addWidget(m_totalPieces, totals, Pieces);
    m_totalAmount = figureLabel(box, "totalAmount", bold, grouped(maxTotal(true)));
    grid->addWidget(m_totalAmount, totals, Value);
    // Sized for an amount although the column above counts pieces: showSheet puts the worth of the
    // float here, and that of the deposit in the next label.
    m_keptTotal = figureLabel(box, "keptTotal", bold, grouped(maxTotal(true)));
    grid->addWidget(m_keptTotal, totals, Target);
    m_depositTotal = figureLabel(box, "depositTotal", bold, grouped(maxTotal(true)));
    grid->addWidget(m_depositTotal, totals, Deposit);

    auto* hint = new QLabel(
        QStringLiteral("Tab と Enter で下の行へ進みます。帯封は札 100 枚、棒金は硬貨 50 枚です。"),
        box);
    hint->setWordWrap(true);
    grid->addWidget(hint, totals + 1, Name, 1, Deposit + 1);
    auto* commands = new QHBoxLayout;
    // The same methods the menu's actions call, so a button and its menu entry cannot drift apart.
    // In the loop below, slot is the method to connect and not a denomination's index as above.
    const std::tuple<const char*, const char*, void (CountWindow::*)()> buttons[] = {
        {"print", "印刷…", &CountWindow::previewPrint},
        {"savePdf", "PDF に保存…", &CountWindow::savePdf},
        {"clear", "クリア", &CountWindow::clearCount},
    };
    commands->addStretch(1);
    for (const auto& [name, text, slot] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(text), box);
        button->setObjectName(QString::fromUtf8(name));
        connect(button, &QPushButton::clicked, this, slot);
        commands->addWidget(button);
    }
    grid->addLayout(commands, totals + 2, Name, 1, Deposit + 1);
    return box;
}

// Offers two ways to give 予定額, as 釣銭準備金 + 現金売上 − 支払 or as one figure. recalculate enables the
// entries of the chosen way and reads only those.
QWidget* CountWindow::buildExpected()
{
    auto* box = new QGroupBox(QStringLiteral("予定額と過不足"), this);
    box->setObjectName(QStringLiteral("expectedBox"));
    auto* grid = new QGridLayout(box);
    const QFont figures = japaneseFont(FontFace::Gothic, kPoints);
    auto makeEntry = [&](const char* name, const QString& accessible) {
        auto* entry = new NumberEntry(box);
        entry->setObjectName(QString::fromUtf8(name));
        entry->setFont(figures);
        entry->setMaximum(kMaxCashFigure);
        entry->setFixedWidth(entry->sizeHint().width());
        entry->setAccessibleName(accessible);
        entry->setToolTip(accessible + QStringLiteral(" (%1 円まで)").arg(grouped(kMaxCashFigure)));
        connect(entry, &QLineEdit::textChanged, this, &CountWindow::recalculate);
        connect(entry, &NumberEntry::textRefused, this, [this] { m_desk.beep(); });
        return entry;
    };

    m_expectedFromParts = new QRadioButton(QStringLiteral("内訳から (&B)"), box);
    m_expectedFromParts->setObjectName(QStringLiteral("expectedFromParts"));
    m_expectedDirect = new QRadioButton(QStringLiteral("直接入力 (&D)"), box);
    m_expectedDirect->setObjectName(QStringLiteral("expectedDirect"));
    auto* group = new QButtonGroup(box);
    group->addButton(m_expectedFromParts);
    group->addButton(m_expectedDirect);
    // Checked before the group is connected. Otherwise recalculate would run here and read entries
    // that are not made yet.
    m_expectedFromParts->setChecked(true);
    // A switch toggles both buttons, so this runs twice. recalculate reads the buttons' state
    // itself and keeps no count of calls, so the second run gives the same result.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { recalculate(); });

    m_openingFund = makeEntry("openingFund", QStringLiteral("釣銭準備金"));
    m_cashSales = makeEntry("cashSales", QStringLiteral("現金売上"));
    m_payouts = makeEntry("payouts", QStringLiteral("支払"));
    m_expectedEntry = makeEntry("expectedEntry", QStringLiteral("予定額"));
    // Choosing how 予定額 is given takes the typing to its first entry.
    connect(m_expectedFromParts, &QRadioButton::clicked, this,
            [this] { m_openingFund->setFocus(Qt::OtherFocusReason); });
    // clicked comes after toggled, so recalculate has already enabled the entry by now; a disabled
    // one would not take the focus.
    connect(m_expectedDirect, &QRadioButton::clicked, this,
            [this] { m_expectedEntry->setFocus(Qt::OtherFocusReason); });

    // line moves on in the last addWidget of each row, so a widget added to a row has to go in
    // before that call.
    int line = 0;
    grid->addWidget(m_expectedFromParts, line++, 0, 1, 3);
    const std::pair<const char*, NumberEntry*> parts[] = {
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
    // Room for twice the limit of one entry: with 釣銭準備金 and 現金売上 both at the limit and 支払 at 0,
    // the sum is 2 × kMaxCashFigure.
    m_expected =
        figureLabel(box, "expected", figures, grouped(kMaxCashFigure * 2) + QStringLiteral(" 円"));
    grid->addWidget(m_expected, line++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("過不足"), box), line, 0);
    m_balance = new QLabel(box);
    m_balance->setObjectName(QStringLiteral("balance"));
    QFont big = japaneseFont(FontFace::Gothic, kPoints + 4);
    big.setBold(true);
    m_balance->setFont(big);
    m_balance->setAlignment(kRight);
    // Measured in the larger bold font with the word for over in front, so the box does not widen
    // when a balance first appears.
    m_balance->setMinimumWidth(QFontMetrics(big).horizontalAdvance(
        QStringLiteral("過剰 ") + grouped(kMaxCashFigure * 2) + QStringLiteral(" 円")));
    grid->addWidget(m_balance, line++, 1, 1, 2);
    // The empty fourth column takes the spare width, which keeps the entries next to their
    // captions.
    grid->setColumnStretch(3, 1);
    return box;
}

// Lets the float be named by pieces, in the 準備金 column of the count table, or by one amount that
// is then split into pieces. Under both sits the panel with the change to fetch for tomorrow.
QWidget* CountWindow::buildFloat()
{
    auto* box = new QGroupBox(QStringLiteral("釣銭準備金 (残す額) と入金"), this);
    box->setObjectName(QStringLiteral("floatBox"));
    auto* grid = new QGridLayout(box);
    const QFont figures = japaneseFont(FontFace::Gothic, kPoints);
    m_floatByCounts =
        new QRadioButton(QStringLiteral("金種ごとに残す (表の「準備金」欄) (&K)"), box);
    m_floatByCounts->setObjectName(QStringLiteral("floatByCounts"));
    m_floatByAmount = new QRadioButton(QStringLiteral("金額で残す (準備金欄の形で) (&A)"), box);
    m_floatByAmount->setObjectName(QStringLiteral("floatByAmount"));
    auto* group = new QButtonGroup(box);
    group->addButton(m_floatByCounts);
    group->addButton(m_floatByAmount);
    // Checked before the connection below for the same reason as in buildExpected: switchFloatMode
    // ends in recalculate, which needs parts not built yet.
    m_floatByCounts->setChecked(true);
    // One button of the pair is enough. The two exclude each other, so this one toggles once on
    // every switch, whichever way it goes.
    connect(m_floatByAmount, &QRadioButton::toggled, this, &CountWindow::switchFloatMode);

    m_floatAmount = new NumberEntry(box);
    m_floatAmount->setObjectName(QStringLiteral("floatAmount"));
    m_floatAmount->setFont(figures);
    m_floatAmount->setAccessibleName(QStringLiteral("残す金額"));
    m_floatAmount->setMaximum(kMaxFloatAmount);
    m_floatAmount->setFixedWidth(m_floatAmount->sizeHint().width());
    m_floatAmount->setToolTip(
        QStringLiteral("釣銭準備金として残す金額 (%1 円まで)").arg(grouped(kMaxFloatAmount)));
    connect(m_floatAmount, &QLineEdit::textChanged, this, &CountWindow::recalculate);
    // clicked is not emitted by setChecked, so restoring the stored mode in loadFloatDefaults does
    // not pull the focus here. toggled would.
    connect(m_floatByAmount, &QRadioButton::clicked, this,
            [this] { m_floatAmount->setFocus(Qt::OtherFocusReason); });
    connect(m_floatAmount, &NumberEntry::textRefused, this, [this] { m_desk.beep(); });

    m_floatStatus = new QLabel(box);
    m_floatStatus->setObjectName(QStringLiteral("floatStatus"));
    m_floatStatus->setWordWrap(true);

    grid->addWidget(m_floatByCounts, 0, 0, 1, 3);
    grid->addWidget(m_floatByAmount, 1, 0);
    grid->addWidget(m_floatAmount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("円"), box), 1, 2);
    grid->addWidget(m_floatStatus, 2, 0, 1, 4);

    // Tomorrow's float per denomination is the 準備金 column; what stays
    // tonight falls short of it by the change to fetch (両替).
    m_changePanel = new ChangePanel(box);
    m_changePanel->setFeeSource(loadFeeSource(
        m_storage.settings ? readSetting(*m_storage.settings, settings::kCountFeeProfile).toString()
                           : QString()));
    connect(m_changePanel, &ChangePanel::feeProfileWanted, this, &CountWindow::chooseFeeProfile);
    grid->addWidget(m_changePanel, 3, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return box;
}

// Puts the register, the note and the save button above two tabs, and a status line below them.
// m_historyStatus is shared: loading, saving and exporting each write their outcome there, and the
// last one stays.
QWidget* CountWindow::buildHistory()
{
    auto* box = new QGroupBox(QStringLiteral("記録"), this);
    box->setObjectName(QStringLiteral("historyBox"));
    auto* layout = new QVBoxLayout(box);
    auto* noteLine = new QHBoxLayout;
    // The register is kept from one count to the next: an evening counts
    // several in turn, each under its own name.
    auto* registerLabel = new QLabel(QStringLiteral("レジ (&R)"), box);
    noteLine->addWidget(registerLabel);
    m_register = new QComboBox(box);
    m_register->setObjectName(QStringLiteral("register"));
    m_register->setEditable(true);
    // Without this, Enter in the box would add whatever was typed to the list. Names are added by
    // saveRecord instead, once a record under that name is in the log.
    m_register->setInsertPolicy(QComboBox::NoInsert);
    m_register->setAccessibleName(QStringLiteral("レジ"));
    m_register->lineEdit()->setMaxLength(int(batch::kMaxRegisterCharacters));
    m_register->lineEdit()->setPlaceholderText(QStringLiteral("例: レジ1"));
    m_register->setToolTip(QStringLiteral("数えるレジや金庫の名前 (%1 文字まで)。記録と印刷に入り、"
                                          "店舗合計はレジごとの最後の記録を足します")
                               .arg(batch::kMaxRegisterCharacters));
    m_register->setMinimumContentsLength(8);
    registerLabel->setBuddy(m_register);
    if (m_storage.settings) {
        // Adding items to an empty box selects the first of them, so the name used last is set
        // afterwards. The box is editable, so that name shows even when the list does not hold it.
        m_register->addItems(
            readSetting(*m_storage.settings, settings::kCountRegisters).toStringList());
        m_register->setCurrentText(
            readSetting(*m_storage.settings, settings::kCountRegister).toString());
    }
    noteLine->addWidget(m_register);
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
    // Ends the way Enter takes through the window: buildFocusOrder sends it from the last entry to
    // the note, and from here it saves.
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
    // Row height from the window's own font, with 6 pixels to spare, so it follows a change of
    // kPoints.
    m_historyView->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    // The note, last, takes the room the figures leave; reloadHistory keeps
    // it wide enough to read.
    m_historyView->horizontalHeader()->setStretchLastSection(true);
    // Narrower by a scroll bar than the room it has when the window opens:
    // on a screen too low for the window, the bar takes that width and the
    // parts stay side by side (PartsArea).
    m_historyView->setMinimumSize(440 - m_historyView->verticalScrollBar()->sizeHint().width(),
                                  100);
    // The log and today's 店舗合計 share the room, a tab each.
    auto* tabs = new QTabWidget(box);
    tabs->setObjectName(QStringLiteral("historyTabs"));
    auto* logPage = new QWidget(tabs);
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->addWidget(m_historyView, 1);
    tabs->addTab(logPage, QStringLiteral("記録 (&G)"));
    auto* storePage = new QWidget(tabs);
    auto* storeLayout = new QVBoxLayout(storePage);
    storeLayout->setContentsMargins(0, 0, 0, 0);
    tabs->addTab(storePage, QStringLiteral("店舗合計 (&T)"));
    layout->addWidget(tabs, 1);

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

    // 店舗合計: today's registers, each its latest count, and their sum.
    m_storePanel = new StorePanel(storePage);
    connect(m_storePanel, &StorePanel::printWanted, this, &CountWindow::previewStorePrint);
    connect(m_storePanel, &StorePanel::pdfWanted, this, &CountWindow::saveStorePdf);
    storeLayout->addWidget(m_storePanel, 1);
    return box;
}

// The key sequences are set here, and the actions lead to the same methods as the buttons in the
// parts. The actions are kept as members, with object names to find them by.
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
    // Delete and Ctrl+Delete edit the text of the entry that has the focus. With Shift added,
    // clearing the count takes neither key away from it.
    m_clearAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
}

// One list serves both keys: Tab follows it as a whole, Enter follows the number entries in it. A
// new entry belongs in this list, or Enter will not move on from it.
void CountWindow::buildFocusOrder()
{
    // Down the rows: the loose pieces, then the packs, then the float's
    // targets, then the figures of 予定額, then the float's amount and the note.
    std::vector<QWidget*> order;
    for (NumberEntry* Row::*column : {&Row::loose, &Row::packs, &Row::target}) {
        for (Row& row : m_rows)
            order.push_back(row.*column);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_expectedFromParts, m_openingFund, m_cashSales, m_payouts, m_expectedDirect,
             m_expectedEntry, m_floatByCounts, m_floatByAmount, m_floatAmount, m_register, m_note,
             m_save, m_historyView})
        order.push_back(w);
    // Each pair begins with the widget the pair before ended on. setTabOrder needs this to form
    // one chain, so the pairs cannot be set in another order.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    // Enter moves on as Tab does, to the next entry that takes input.
    std::vector<NumberEntry*> entries;
    // Keeps the number entries and drops the radio buttons, the register, the note, the button and
    // the table, which have their own use for the keys.
    for (QWidget* w : order) {
        if (auto* entry = qobject_cast<NumberEntry*>(w))
            entries.push_back(entry);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Looks for the next entry when Enter is pressed, not when the window is built, since the
        // modes enable and lock entries as they change. With the float by amount and 予定額 from its
        // parts, Enter in the last packs entry passes the read-only 準備金 column and lands in 釣銭準備金.
        connect(entries[i], &QLineEdit::returnPressed, this, [this, entries, i] {
            for (std::size_t next = i + 1; next < entries.size(); ++next) {
                if (entries[next]->isEnabled() && !entries[next]->isReadOnly()) {
                    entries[next]->setFocus(Qt::TabFocusReason);
                    return;
                }
            }
            // No later entry takes input, so the note is next.
            m_note->setFocus(Qt::TabFocusReason);
        });
    }
}

// The one way from typing to figures. The inputs are built from scratch on each run; what carries
// over is m_targets, which in amount mode still holds the pieces the user typed before.
void CountWindow::recalculate()
{
    // showSheet writes into the 準備金 entries, and their textChanged leads back here. Without this
    // test it would call itself, and code that fills several entries would be answered after each
    // one.
    if (m_updating)
        return;
    CountInputs inputs;
    for (int slot = 0; slot < kSlotCount; ++slot)
        inputs.count.set(slot, entryValue(m_rows[slot].loose), entryValue(m_rows[slot].packs));

    const bool fromParts = m_expectedFromParts->isChecked();
    // Disabled entries keep their text, so switching back to this way finds the figures as they
    // were.
    for (NumberEntry* entry : {m_openingFund, m_cashSales, m_payouts})
        entry->setEnabled(fromParts);
    m_expectedEntry->setEnabled(!fromParts);
    if (fromParts) {
        // With all three empty no 予定額 is given, and none is worked out. A typed 0 counts as given:
        // 0 in 現金売上 alone makes the parts 0, 0 and 0.
        const bool any = !m_openingFund->text().isEmpty() || !m_cashSales->text().isEmpty() ||
                         !m_payouts->text().isEmpty();
        if (any)
            inputs.expectedParts = ExpectedCash{entryValue(m_openingFund), entryValue(m_cashSales),
                                                entryValue(m_payouts)};
    } else if (!m_expectedEntry->text().isEmpty()) {
        inputs.expected = entryValue(m_expectedEntry);
    }

    // In amount mode the 準備金 entries show worked-out pieces, so they are not read: doing so would
    // replace the user's targets with the result. m_targets is passed as the pattern when it holds
    // at least one piece, since all zeros give no shape to follow.
    if (m_floatByAmount->isChecked()) {
        inputs.floatAmount = entryValue(m_floatAmount);
        // The targets per denomination are the shop's float: its shape.
        if (totalPieces(m_targets) > 0)
            inputs.floatPattern = m_targets;
    } else {
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_targets[slot] = entryValue(m_rows[slot].target);
        inputs.floatCounts = m_targets;
    }
    // After m_targets has been brought up to date, so what is stored matches what was typed. It
    // runs on each change, and nothing has to be saved when the window closes.
    storeFloatDefaults();
    m_sheet = workOutCount(inputs);
    showSheet();
}

// Runs for each label on each change, so text that is the same is not set again. For assistive
// technology the meaning goes before the figure: 合計金額 with 1,000 is read as 合計金額 1,000, and an
// empty figure leaves the meaning alone.
void CountWindow::setFigure(QLabel* label, const QString& meaning, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
    // A named label is heard by its name alone, so the figure goes into it.
    label->setAccessibleName(text.isEmpty() ? meaning : meaning + QLatin1Char(' ') + text);
}

void CountWindow::showSheet()
{
    using Column = batch::CountTable::Column;
    using Line = batch::CountTable::Line;
    // The cells come in the order of this list, and the code below reads them by number: 0 pieces,
    // 1 value, 2 kept, 3 deposit, 4 kept value, 5 deposit value. A column added or moved here
    // shifts those numbers.
    const batch::CountTable table(m_sheet,
                                  {Column::Pieces, Column::Value, Column::Kept, Column::Deposit,
                                   Column::KeptValue, Column::DepositValue},
                                  batch::CountTable::Style::Screen);
    const bool byAmount = m_floatByAmount->isChecked();
    const QColor normal = palette().color(QPalette::WindowText);
    const QColor shortColor = balanceColor(Balance::Short);

    // Writing the 準備金 entries below would otherwise start a new calculation from within this one.
    m_updating = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Row& row = m_rows[slot];
        const std::vector<batch::CountTable::Cell>& cells = table.rows()[std::size_t(slot)].cells;
        const QString name = toQString(std::string(kDenominations[slot].name));
        setFigure(row.pieces, name + QStringLiteral(" 枚数"), toQString(cells[0].text));
        setFigure(row.value, name + QStringLiteral(" 金額"), toQString(cells[1].text));
        // Written in amount mode alone. In the other mode the entry holds what the user is typing,
        // and setting its text would move the cursor.
        if (byAmount)
            row.target->setText(toQString(cells[2].text));
        setForeground(row.deposit, cells[3].shortfall ? shortColor : normal);
        setFigure(row.deposit, name + QStringLiteral(" 入金"), toQString(cells[3].text));
    }
    m_updating = false;

    // The last row holds the totals, with its cells in the same order as the rows above.
    const std::vector<batch::CountTable::Cell>& totals = table.rows().back().cells;
    setFigure(m_totalPieces, QStringLiteral("合計枚数"), toQString(totals[0].text));
    setFigure(m_totalAmount, QStringLiteral("合計金額"), toQString(totals[1].text));
    // The float's columns count pieces; their totals say what the pieces are worth.
    setFigure(m_keptTotal, QStringLiteral("準備金の合計"), toQString(totals[4].text));
    setFigure(m_depositTotal, QStringLiteral("入金の合計"), toQString(totals[5].text));

    // This line and the two read below must be in the table even when there is nothing to show. A
    // 予定額 not given arrives as an empty list of values, not as a missing line.
    const batch::CountTable::Summary& expected = *table.find(Line::Expected);
    setForeground(m_expected, expected.shortfall || expected.values.empty() ? shortColor : normal);
    setFigure(m_expected, QStringLiteral("予定額"),
              expected.values.empty() ? QString() : toQString(expected.values[0]));
    const batch::CountTable::Summary& balance = *table.find(Line::Balance);
    // No discrepancy means that nothing was expected. The dash then stands in the normal colour,
    // so that it is not taken for the green of a count that agrees.
    setForeground(m_balance,
                  m_sheet.discrepancy ? balanceColor(m_sheet.discrepancy->balance) : normal);
    setFigure(m_balance, QStringLiteral("過不足"),
              balance.values.empty() ? QStringLiteral("―") : toQString(balance.values[0]));

    const batch::CountTable::Summary& status = *table.find(Line::Status);
    setForeground(m_floatStatus, status.shortfall ? shortColor : normal);
    setFigure(m_floatStatus, QStringLiteral("準備金と入金"), toQString(status.values[0]));
    showChangeOrder();
}

// Needs the float plan in m_sheet. recalculate hands over a float in both modes, by amount or by
// pieces, and that has to stay so for this to work.
void CountWindow::showChangeOrder()
{
    const bool tomorrowGiven = totalPieces(m_targets) > 0;
    // Compares the pieces kept tonight with those wanted tomorrow: with 12 kept and 20 wanted of
    // one denomination, 8 are lacking. With no targets the kept float is compared with itself, so
    // nothing is lacking.
    m_change = changeOrderFor(m_sheet.floatPlan->kept,
                              tomorrowGiven ? m_targets : m_sheet.floatPlan->kept);
    m_changePanel->showChange(m_change, tomorrowGiven);
}

void CountWindow::chooseFeeProfile()
{
    const QString path = m_desk.feeProfilePath(this, m_changePanel->feeSource().path);
    if (path.isEmpty())
        return;
    FeeSource source = loadFeeSource(path);
    // Tested before anything is replaced: a file that cannot be used leaves the former profile in
    // the panel and in the settings.
    if (!source.profile) {
        m_desk.showError(this, source.error);
        return;
    }
    m_changePanel->setFeeSource(std::move(source));
    if (m_storage.settings)
        writeSetting(*m_storage.settings, settings::kCountFeeProfile, path);
    // Fees have no part in the sheet, so the change is worked out again without a full
    // recalculate.
    showChangeOrder();
}

// Runs when the mode button toggles, and once from loadFloatDefaults. It makes the 準備金 column
// either an input or a display, then has the figures worked out anew.
void CountWindow::switchFloatMode()
{
    const bool byAmount = m_floatByAmount->isChecked();
    m_floatAmount->setEnabled(byAmount);
    // Back in counts mode, each setText below would otherwise run recalculate, which copies the
    // whole column into m_targets. After the first row the others would still show worked-out
    // pieces, and the user's targets would be lost.
    m_updating = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        NumberEntry* target = m_rows[slot].target;
        // Read-only keeps the figures legible and open to copying, where a disabled entry would be
        // greyed. Enter and pasteInto test this flag, and the focus policy below makes Tab pass
        // the column by.
        target->setReadOnly(byAmount);
        target->setFocusPolicy(byAmount ? Qt::NoFocus : Qt::StrongFocus);
        // Worked out, not typed: shown on the window's ground like the figures.
        QPalette look = target->palette();
        // Both brushes are taken from the window's palette, not from the entry, whose own base may
        // already have been changed by an earlier switch.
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

// Does nothing without settings or while the code is filling entries, so a half-loaded float is
// not stored over a whole one.
void CountWindow::storeFloatDefaults() const
{
    if (!m_storage.settings || m_updating)
        return;
    QSettings& kept = *m_storage.settings;
    writeSetting(kept, settings::kFloatMode,
                 m_floatByAmount->isChecked() ? QStringLiteral("amount")
                                              : QStringLiteral("counts"));
    // From m_targets and not from the entries: in amount mode those show the worked-out pieces,
    // and the user's own float is the one to keep.
    writeSetting(kept, settings::kFloatTargets, toQString(batch::formatCountList(m_targets)));
    // Stored as text, so an empty amount comes back empty and not as 0.
    writeSetting(kept, settings::kFloatAmount, m_floatAmount->text());
}

// Puts back the float as storeFloatDefaults left it: the targets, the amount and then the mode.
void CountWindow::loadFloatDefaults()
{
    if (!m_storage.settings)
        return;
    const QSettings& kept = *m_storage.settings;
    const batch::CountListReading targets =
        batch::readCountList(toStdString(readSetting(kept, settings::kFloatTargets).toString()));
    m_updating = true;
    // A list that cannot be read fills nothing, neither m_targets nor the entries, so the column
    // is not left half loaded.
    if (targets.ok()) {
        m_targets = targets.pieces;
        for (int slot = 0; slot < kSlotCount; ++slot)
            m_rows[slot].target->setText(yen(m_targets[slot]));
    }
    m_floatAmount->setText(readSetting(kept, settings::kFloatAmount).toString());
    // The mode has to come last. Checking the amount button runs switchFloatMode at once, which
    // clears m_updating and stores the float; an amount not yet loaded would be stored as empty.
    const bool byAmount =
        readSetting(kept, settings::kFloatMode).toString() == QStringLiteral("amount");
    (byAmount ? m_floatByAmount : m_floatByCounts)->setChecked(true);
    m_updating = false;
    // Needed for counts mode: that button is already checked, nothing toggles, and the entries
    // would not be set up for the mode.
    switchFloatMode();
}

// Pastes into one entry or down the column from it. planPaste decides on the whole text before an
// entry is touched, so a paste that is refused changes nothing and just beeps.
void CountWindow::pasteInto(const std::vector<NumberEntry*>& column, std::size_t index,
                            QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // The selection is what a middle click pastes, and some platforms have none.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    NumberEntry* entry = column[index];
    // In amount mode the 準備金 column is worked out, and a paste there would be overwritten.
    if (entry->isReadOnly())
        return;
    PasteTarget target;
    target.text = entry->text();
    target.cursor = entry->cursorPosition();
    // QLineEdit gives -1 here when nothing is selected, and the selected length below is then 0.
    target.selectionStart = entry->selectionStart();
    target.selectionLength = int(entry->selectedText().size());
    // Counts the entry itself: in a column of 10, a paste at index 3 has 7 entries to fill. The
    // loop below relies on the plan holding no more texts than this.
    target.entriesLeft = int(column.size() - index);
    const std::optional<QStringList> texts = planPaste(clipboard->text(mode), target);
    if (!texts) {
        m_desk.beep();
        return;
    }
    // m_updating is not set, so the figures follow each entry, and the last one leaves them
    // complete.
    for (int i = 0; i < texts->size(); ++i)
        column[index + std::size_t(i)]->setText(texts->at(i));
}

// Writes the count as it stands in m_sheet to the log. The window changes only once the record is
// in the log: the note is cleared, the register stays for the next count, and so do the counts.
void CountWindow::saveRecord()
{
    batch::CountRecord record;
    // Read once for the record. Qt's ISO text of a plain local time has no offset; converted to a
    // fixed one, it ends in the likes of +09:00.
    const QDateTime now = m_desk.now();
    // With its offset, so that a log read elsewhere still tells the moment.
    record.savedAt = toStdString(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate));
    // Spaces at the ends go and runs of them inside become one. Otherwise the same register typed
    // with a stray space would be logged under a second name.
    const QString registerName = m_register->currentText().simplified();
    record.registerName = toStdString(registerName);
    record.note = toStdString(m_note->text().simplified());
    record.pieces = m_sheet.count().pieces();
    // The parts go in when a 予定額 came of them, so the log does not hold parts without their sum.
    if (m_sheet.expected)
        record.expectedParts = m_sheet.inputs.expectedParts;
    record.expected = m_sheet.expected;
    // A float the plan cannot meet has no deposit to speak of, so deposit and float are left out
    // of the record; the count is logged all the same.
    if (m_sheet.floatPlan && m_sheet.floatPlan->feasible()) {
        record.deposit = m_sheet.floatPlan->depositAmount();
        record.kept = m_sheet.floatPlan->keptAmount();
        record.keptPieces = m_sheet.floatPlan->kept;
    }
    // On failure the method ends here with the note and the register untouched, so the user can
    // press the button again.
    if (const Result<void> appended =
            batch::appendRecord(toStdString(m_storage.historyPath), record);
        !appended) {
        m_desk.showError(this, QStringLiteral("記録できませんでした: ") +
                                   toQString(appended.error().reason));
        return;
    }
    m_note->clear();
    // findText looks for the whole name and minds case, so a name already listed is not added
    // twice.
    if (!registerName.isEmpty() && m_register->findText(registerName) < 0)
        m_register->addItem(registerName);
    // After addItem, which may change the current item. It also shows the name in the form it was
    // logged in, without stray spaces.
    m_register->setCurrentText(registerName);
    if (m_storage.settings) {
        QStringList names;
        for (int i = 0; i < m_register->count(); ++i)
            names << m_register->itemText(i);
        writeSetting(*m_storage.settings, settings::kCountRegisters, names);
        writeSetting(*m_storage.settings, settings::kCountRegister, registerName);
    }
    reloadHistory();
    // Has to follow reloadHistory, which writes the number of records into the same label.
    m_historyStatus->setText(QStringLiteral("%1 に記録しました。").arg(shownTime(record.savedAt)));
    // Last, so a listener finds the new record already in the window's history and totals.
    emit recordSaved();
}

// Reads the whole log again, so the table, m_history and the store's total come from the same
// reading.
void CountWindow::reloadHistory()
{
    Result<batch::HistoryReading> read = batch::readHistoryFile(toStdString(m_storage.historyPath));
    // When the file cannot be read an empty history stands in for it: the table and totals are
    // emptied, and the reason goes to the status line below.
    const batch::HistoryReading reading = read ? std::move(*read) : batch::HistoryReading{};
    m_history = reading.records;
    m_historyModel->setRecords(reading.records);
    m_historyView->resizeColumnsToContents();
    // Sixteen characters of a note at least, or the longest note when it is
    // shorter; the view scrolls sideways before a note is cut to nothing.
    m_historyView->setColumnWidth(
        HistoryModel::Note,
        std::max(m_historyView->columnWidth(HistoryModel::Note),
                 m_historyView->fontMetrics().horizontalAdvance(QString(16, QChar(0x5F53))) + 8));
    if (!read) {
        m_historyStatus->setText(toQString(read.error().reason));
    } else if (!reading.problems.empty()) {
        const batch::ReadProblem& first = reading.problems.front();
        // Lines that could not be read are counted and the first is named, while the records that
        // could be read are shown. The reason goes in last, so a percent sign with a digit in it
        // is not taken for a placeholder.
        m_historyStatus->setText(QStringLiteral("履歴の %1 行が読めません (%2 行目: %3)")
                                     .arg(reading.problems.size())
                                     .arg(first.line)
                                     .arg(toQString(first.reason)));
    } else {
        m_historyStatus->setText(QStringLiteral("%1 件").arg(m_history.size()));
    }
    // Works from m_history, so it comes after that has been replaced.
    showStoreTotal();
}

void CountWindow::showStoreTotal()
{
    // The day comes from the desk's clock, as the time of a saved record does, so both go by the
    // same time. Its text has to keep the form storeTotal expects.
    m_storeTotal = batch::storeTotal(
        m_history, toStdString(m_desk.now().toString(QStringLiteral("yyyy/MM/dd"))));
    m_storePanel->showTotal(m_storeTotal);
}

// Exports m_history, the records of the last reading that the table shows, without going back to
// the log.
void CountWindow::exportHistory()
{
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("現金実査の記録.csv"));
    batch::Encoding encoding = batch::Encoding::Utf8;
    const QString path = m_desk.exportPath(this, suggested, encoding);
    if (path.isEmpty())
        return;
    // The whole CSV is made in memory first. If a character cannot be written in the chosen
    // encoding, the export stops here and no file has been touched.
    const batch::HistoryExport csv = batch::exportHistoryCsv(m_history, encoding);
    if (csv.error) {
        m_desk.showError(this, QStringLiteral("書き出せませんでした: ") + toQString(*csv.error) +
                                   QStringLiteral("。UTF-8 なら書き出せます。"));
        return;
    }
    if (const Result<void> written =
            writeWhole(path, QByteArray(csv.bytes.data(), qsizetype(csv.bytes.size())));
        !written) {
        // Both texts go in with one call of arg, so a path that contains %2 is not filled in by
        // mistake.
        m_desk.showError(
            this, QStringLiteral("書き出せませんでした: %1: %2")
                      .arg(QDir::toNativeSeparators(path), toQString(written.error().reason)));
        return;
    }
    // The file name is put in after the number, so a percent sign in it stays as it is.
    m_historyStatus->setText(QStringLiteral("%1 件を %2 に書き出しました。")
                                 .arg(m_history.size())
                                 .arg(QFileInfo(path).fileName()));
}

// A copy of what the window shows at this moment, so typing later does not alter a page already
// handed on. Tomorrow's change and its fee are added when 準備金 targets were given; without them the
// page gets no change at all.
CountReport CountWindow::report() const
{
    CountReport page{m_sheet,
                     m_desk.now(),
                     m_note->text().simplified(),
                     m_register->currentText().simplified(),
                     std::nullopt,
                     QString(),
                     print::rememberedStamps(m_storage.settings)};
    if (totalPieces(m_targets) > 0) {
        page.change = m_change;
        page.changeFee = m_changePanel->feeSource().estimate(m_change.fetch);
    }
    return page;
}

void CountWindow::openPreview(const QString& name, const QString& title,
                              std::function<Result<void>(QPrinter&)> paint)
{
    // The preview shows what was handed to it now; it is modal to this window.
    if (!m_printer) {
        // Made at the first preview and then kept, so a printer or page setup chosen in one
        // preview is still there in the next. The dialog uses it without owning it, so it must
        // outlive the dialog.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageLayout(print::pageLayoutFor(print::PageSetup{}));
    }
    auto* preview = new QPrintPreviewDialog(m_printer.get(), this);
    preview->setObjectName(name);
    preview->setWindowTitle(QStringLiteral("印刷プレビュー - ") + title);
    // The dialog deletes itself when closed, so no pointer to it is kept here.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted each time the preview draws its pages anew, such as after a change of page setup,
    // and again for printing. paint must therefore give the same page on every call.
    connect(preview, &QPrintPreviewDialog::paintRequested, this,
            [this, paint = std::move(paint)](QPrinter* printer) {
                if (const Result<void> printed = paint(*printer); !printed)
                    m_desk.showError(this, toQString(printed.error().reason));
            });
    // Returns at once and leaves the dialog open, so paint runs after this method has ended and
    // must not refer to locals of its caller.
    preview->open();
}

// The way both PDFs share: suggest a name in the documents folder, ask for the path, then write.
// write is called at most once, and before this method returns.
void CountWindow::savePdfAs(const QString& fileName,
                            const std::function<Result<void>(const QString&)>& write)
{
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(fileName);
    const QString path = m_desk.pdfPath(this, suggested);
    if (path.isEmpty())
        return;
    if (const Result<void> written = write(path); !written)
        m_desk.showError(this, QStringLiteral("PDF に保存できませんでした: ") +
                                   toQString(written.error().reason));
}

void CountWindow::previewPrint()
{
    // Kept in a member because the preview draws from it after this method has returned. A local
    // would be gone by then.
    m_printed = report();
    openPreview(QStringLiteral("countPrintPreview"), QStringLiteral("現金計数表"),
                [this](QPrinter& printer) { return printCount(printer, m_printed); });
}

void CountWindow::savePdf()
{
    const CountReport page = report();
    // A local is enough here, even captured by reference: savePdfAs calls the writer before it
    // returns.
    savePdfAs(countPdfName(page),
              [&page](const QString& path) { return writeCountPdf(path, page); });
}

void CountWindow::previewStorePrint()
{
    // In a member of its own for the same reason as m_printed. The total is the one on show in the
    // panel, so paper and screen agree.
    m_storePrinted =
        StoreReport{m_storeTotal, m_desk.now(), print::rememberedStamps(m_storage.settings)};
    openPreview(QStringLiteral("storePrintPreview"), QStringLiteral("店舗合計"),
                [this](QPrinter& printer) { return printStore(printer, m_storePrinted); });
}

void CountWindow::saveStorePdf()
{
    const StoreReport page{m_storeTotal, m_desk.now(), print::rememberedStamps(m_storage.settings)};
    // Named by the time the report itself carries, not by a second look at the clock, so name and
    // page cannot differ by a minute. A page made at 21:05 ends in _2105.pdf.
    savePdfAs(QStringLiteral("店舗合計_") +
                  page.printedAt.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf"),
              [&page](const QString& path) { return writeStorePdf(path, page); });
}

// Empties what belongs to one count. The register, 釣銭準備金 and the float's settings stay, as they
// serve the next count too.
void CountWindow::clearCount()
{
    // Holds back a calculation for each entry cleared; the single recalculate below sees them all
    // empty.
    m_updating = true;
    for (Row& row : m_rows) {
        row.loose->clear();
        row.packs->clear();
    }
    for (NumberEntry* entry : {m_cashSales, m_payouts, m_expectedEntry})
        entry->clear();
    m_note->clear();
    m_updating = false;
    recalculate();
    m_rows[0].loose->setFocus();
}

} // namespace tallivo
