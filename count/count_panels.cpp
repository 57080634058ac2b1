#include "count/count_panels.h"

#include "batch/count_table.h"
#include "count/count_window.h"
#include "ui/toolkit.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tallivo {
namespace {

QString grouped(std::int64_t value)
{
    return toQString(batch::CountTable::grouped(value));
}

QString optionalYen(const std::optional<std::int64_t>& value)
{
    return value ? grouped(*value) : QString();
}

// A small table of figures, its rows as high as their text.
QTableWidget* figureTable(QWidget* parent, const char* name, const QString& accessible,
                          const QStringList& headers)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(QString::fromUtf8(name));
    table->setAccessibleName(accessible);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(parent->font()).height() + 6);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// A cell: the first column's caption on the left, figures on the right; the
// totals in bold; 過不足 in its colour.
void putCell(QTableWidget* table, int row, int column, const QString& text, bool bold,
             std::optional<Balance> balance = std::nullopt)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(column == 0 ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                       : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (bold) {
        QFont font = table->font();
        font.setBold(true);
        item->setFont(font);
    }
    if (balance)
        item->setForeground(CountWindow::balanceColor(*balance));
    table->setItem(row, column, item);
}

QLabel* statusLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

ChangePanel::ChangePanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    m_status = statusLabel(this, "changeStatus");
    line->addWidget(m_status, 1);
    auto* fees = new QPushButton(QStringLiteral("手数料表… (&F)"), this);
    fees->setObjectName(QStringLiteral("chooseFeeProfile"));
    connect(fees, &QPushButton::clicked, this, &ChangePanel::feeProfileWanted);
    line->addWidget(fees);
    column->addLayout(line);
    m_table = figureTable(this, "changeOrder", QStringLiteral("両替の注文"),
                          {QStringLiteral("金種"), QStringLiteral("帯封・棒金"),
                           QStringLiteral("バラ"), QStringLiteral("枚数"), QStringLiteral("金額")});
    m_table->setMinimumHeight(QFontMetrics(font()).height() * 4);
    column->addWidget(m_table, 1);
}

void ChangePanel::setFeeSource(FeeSource source)
{
    m_fees = std::move(source);
    m_status->setToolTip(m_fees.description());
}

void ChangePanel::showChange(const ChangeOrder& change, bool tomorrowGiven)
{
    const BankOrder& fetch = change.fetch;
    std::vector<int> needed;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (fetch.count(slot) > 0)
            needed.push_back(slot);
    }
    m_table->setRowCount(needed.empty() ? 0 : int(needed.size()) + 1);
    int row = 0;
    for (int slot : needed) {
        const bool note = kDenominations[slot].kind == DenominationKind::Note;
        putCell(m_table, row, 0, toQString(std::string(kDenominations[slot].name)), false);
        putCell(m_table, row, 1,
                fetch.bundles(slot) > 0 ? grouped(fetch.bundles(slot)) +
                                              (note ? QStringLiteral(" 帯") : QStringLiteral(" 本"))
                                        : QString(),
                false);
        putCell(m_table, row, 2, fetch.loose(slot) > 0 ? grouped(fetch.loose(slot)) : QString(),
                false);
        putCell(m_table, row, 3, grouped(fetch.count(slot)), false);
        putCell(m_table, row, 4, grouped(fetch.count(slot) * kDenominations[slot].faceValue),
                false);
        ++row;
    }
    if (!needed.empty()) {
        putCell(m_table, row, 0, QStringLiteral("合計"), true);
        putCell(m_table, row, 3, grouped(fetch.totalPieces()), true);
        putCell(m_table, row, 4, grouped(fetch.totalAmount()), true);
    }
    m_table->resizeColumnsToContents();

    if (!tomorrowGiven)
        m_status->setText(QStringLiteral("両替: 明日の準備金を「準備金」欄に金種ごとに入れると、"
                                         "足りない分の注文を出します。"));
    else if (change.empty())
        m_status->setText(
            QStringLiteral("両替: 要りません (明日の準備金は残る現金でそろいます)。"));
    else
        m_status->setText(QStringLiteral("両替 (明日の準備金に足りない分): %1 枚、%2 円。%3")
                              .arg(grouped(fetch.totalPieces()), grouped(fetch.totalAmount()),
                                   m_fees.estimate(fetch)));
}

StorePanel::StorePanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    m_status = statusLabel(this, "storeStatus");
    line->addWidget(m_status, 1);
    const std::tuple<const char*, const char*, void (StorePanel::*)()> buttons[] = {
        {"printStore", "店舗合計を印刷…", &StorePanel::printWanted},
        {"saveStorePdf", "PDF に…", &StorePanel::pdfWanted}};
    for (const auto& [name, caption, wanted] : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QString::fromUtf8(name));
        connect(button, &QPushButton::clicked, this, wanted);
        line->addWidget(button);
    }
    column->addLayout(line);
    m_table =
        figureTable(this, "storeTotal", QStringLiteral("店舗合計"),
                    {QStringLiteral("レジ"), QStringLiteral("合計金額"), QStringLiteral("予定額"),
                     QStringLiteral("過不足"), QStringLiteral("入金額")});
    column->addWidget(m_table, 1);
}

void StorePanel::showTotal(const batch::StoreTotal& total)
{
    m_table->setRowCount(total.registers.empty() ? 0 : int(total.registers.size()) + 1);
    auto putLine = [&](int row, const QString& name, std::int64_t amount,
                       const std::optional<std::int64_t>& expected,
                       const std::optional<Discrepancy>& d,
                       const std::optional<std::int64_t>& deposit, bool bold) {
        putCell(m_table, row, 0, name, bold);
        putCell(m_table, row, 1, grouped(amount), bold);
        putCell(m_table, row, 2, optionalYen(expected), bold);
        putCell(m_table, row, 3, d ? toQString(describeDiscrepancy(*d)) : QString(), bold,
                d ? std::optional<Balance>(d->balance) : std::nullopt);
        putCell(m_table, row, 4, optionalYen(deposit), bold);
    };
    int row = 0;
    for (const batch::CountRecord& r : total.registers) {
        putLine(row++,
                r.registerName.empty() ? QStringLiteral("(名前なし)") : toQString(r.registerName),
                r.totalAmount(), r.expected, r.discrepancy(), r.deposit, false);
    }
    if (!total.registers.empty())
        putLine(row, QStringLiteral("店舗合計"), total.totalAmount(), total.expected,
                total.discrepancy, total.deposit, true);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_status->setText(
        total.registers.empty()
            ? QStringLiteral("店舗合計: %1 の記録はまだありません").arg(toQString(total.day))
            : QStringLiteral("店舗合計 %1: %2 台、合計 %3 円%4")
                  .arg(toQString(total.day))
                  .arg(total.registers.size())
                  .arg(grouped(total.totalAmount()))
                  .arg(total.discrepancy ? QStringLiteral("、") +
                                               toQString(describeDiscrepancy(*total.discrepancy))
                                         : QString()));
}

namespace {

// The parts' layout as the scroll area reads it. A layout whose parts wrap
// words answers a height for a width with the height it prefers; the area
// would take that as the least and scroll where nothing is hidden. Inside,
// the words wrap as before.
class PartsLayout final : public QBoxLayout {
public:
    explicit PartsLayout(QWidget* parent) : QBoxLayout(LeftToRight, parent) {}
    bool hasHeightForWidth() const override { return false; }
};

} // namespace

PartsArea::PartsArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("countParts"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The parts take the keyboard; the area is no stop on the way through them.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(this);
    m_parts = new PartsLayout(content);
    setWidget(content);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { reveal(now); });
}

QSize PartsArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

QSize PartsArea::leastSideBySide() const
{
    const QMargins margins = m_parts->contentsMargins();
    const int frame = 2 * frameWidth();
    int width = margins.left() + margins.right() + frame;
    int height = 0;
    for (int i = 0; i < m_parts->count(); ++i) {
        const QSize least = m_parts->itemAt(i)->minimumSize();
        width += least.width() + (i > 0 ? m_parts->spacing() : 0);
        height = std::max(height, least.height());
    }
    return QSize(width, height + margins.top() + margins.bottom() + frame);
}

QSize PartsArea::sideBySide() const
{
    return leastSideBySide() + QSize(verticalScrollBar()->sizeHint().width(), 0);
}

bool PartsArea::isSideBySide() const
{
    return m_parts->direction() == QBoxLayout::LeftToRight;
}

void PartsArea::arrange(const QSize& room)
{
    // Side by side only where they need no sideways scrolling: a window too
    // low for them has the width of a vertical scroll bar less.
    const QSize least = leastSideBySide();
    const int bar = verticalScrollBar()->sizeHint().width();
    const bool sideBySide =
        room.width() >= least.width() + (room.height() < least.height() ? bar : 0);
    const QBoxLayout::Direction direction =
        sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_parts->direction() == direction)
        return;
    m_parts->setDirection(direction);
    // Above the rest, the first part keeps its own width, not the window's.
    if (QWidget* first = m_parts->itemAt(0)->widget())
        m_parts->setAlignment(first, sideBySide ? Qt::Alignment(Qt::AlignTop)
                                                : Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
}

void PartsArea::resizeEvent(QResizeEvent* event)
{
    // The event is the viewport's, which loses the scroll bars' room as they
    // come: the parts are arranged by the area's whole size, once.
    const bool before = isSideBySide();
    arrange(size());
    QScrollArea::resizeEvent(event);
    // The part the keyboard is in moved with the others; it is found again
    // once they are laid out anew.
    if (before != isSideBySide())
        QTimer::singleShot(0, this, [this] { reveal(QApplication::focusWidget()); });
}

bool PartsArea::focusNextPrevChild(bool next)
{
    // QScrollArea would scroll to the new focus by its own margins, over what
    // reveal() (called on every change of focus, Tab or not) has just shown.
    return QWidget::focusNextPrevChild(next);
}

void PartsArea::reveal(QWidget* focused)
{
    if (!focused || !isVisible() || !widget()->isAncestorOf(focused))
        return;
    // A click lands on what the user sees; the view stays where it is.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // The whole group the focus is in, where it fits: 予定額 and 過不足 stay
    // in sight while their entries are typed in, the count's totals while
    // its rows are.
    const QSize room = viewport()->size();
    for (QWidget* part = focused->parentWidget(); part && part != widget();
         part = part->parentWidget()) {
        if (!qobject_cast<QGroupBox*>(part))
            continue;
        if (part->width() <= room.width() && part->height() <= room.height()) {
            ensureWidgetVisible(part, 0, 0);
            return;
        }
        break;
    }
    const int margin = fontMetrics().height();
    ensureWidgetVisible(focused, margin, margin);
}

} // namespace tallivo
