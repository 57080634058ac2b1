#include "sheet/pay_pane.h"

#include "sheet/bank_panel.h"
#include "sheet/fee_source.h"
#include "sheet/rule_dialog.h"
#include "sheet/sheet_model.h"
#include "sheet/stock_panel.h"
#include "ui/toolkit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace tallivo {
namespace {

// A line of text that changes with every edit (the fee): its size does not
// follow the text, so a new text repaints the line and lays nothing out again.
// Its text can be selected with the mouse once the mouse is over it: a
// selectable label lays its text out as a document on every change, which
// would cost each edit in the table a tenth of a millisecond.
class SteadyLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {px(3000), fontMetrics().height() + 4}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 4}; }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        if (!hasSelectedText())
            setTextInteractionFlags(Qt::NoTextInteraction);
        QLabel::leaveEvent(event);
    }
    // A press with no enter before it (a platform that reports the pointer
    // late, a touch) selects as well.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!(textInteractionFlags() & Qt::TextSelectableByMouse))
            setTextInteractionFlags(Qt::TextSelectableByMouse);
        QLabel::mousePressEvent(event);
    }
};

} // namespace

PayPane::PayPane(SheetModel& sheet, QWidget* parent) : QWidget(parent), m_sheet(sheet)
{
    setObjectName(QStringLiteral("payPane"));
    auto* column = m_column = new QVBoxLayout(this);
    column->setContentsMargins(px(60), px(40), px(60), px(40));
    column->setSpacing(px(30));

    auto* rules = new QHBoxLayout;
    m_useStock = new QCheckBox(QStringLiteral("金庫の在庫から払う"), this);
    m_useStock->setObjectName(QStringLiteral("useStock"));
    m_useStock->setToolTip(QStringLiteral(
        "上の行から順に、残りの在庫で払います。払えない行は赤で示し、その分を銀行に頼みます。"));
    rules->addWidget(m_useStock);
    auto* order = new QLabel(QStringLiteral("（上の行から順に、残りの在庫で払います）"), this);
    order->setObjectName(QStringLiteral("stockOrder"));
    rules->addWidget(order);
    rules->addStretch(1);
    m_defaultRuleText = new QLabel(this);
    m_defaultRuleText->setObjectName(QStringLiteral("defaultRuleText"));
    rules->addWidget(m_defaultRuleText);
    m_defaultRule = new QPushButton(QStringLiteral("既定の金種指定…"), this);
    m_defaultRule->setObjectName(QStringLiteral("defaultRuleButton"));
    rules->addWidget(m_defaultRule);
    column->addLayout(rules);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("payStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    m_bankCaption = new QLabel(this);
    m_bankCaption->setObjectName(QStringLiteral("bankCaption"));
    column->addWidget(m_bankCaption);
    m_bank = new BankPanel(sheet, this);
    column->addWidget(m_bank);

    m_feeRow = new QWidget(this);
    auto* fees = new QHBoxLayout(m_feeRow);
    fees->setContentsMargins(0, 0, 0, 0);
    m_fee = new SteadyLabel(m_feeRow);
    m_fee->setObjectName(QStringLiteral("feeEstimate"));
    fees->addWidget(m_fee, 1);
    m_feeButton = new QPushButton(QStringLiteral("手数料表…"), m_feeRow);
    m_feeButton->setObjectName(QStringLiteral("feeProfileButton"));
    fees->addWidget(m_feeButton);
    column->addWidget(m_feeRow);

    // The keyboard goes from the table to here in this order, and on round.
    setTabOrder(m_useStock, m_defaultRule);
    setTabOrder(m_defaultRule, m_feeButton); // the stock comes between, once built
    setTabOrder(m_feeButton, m_bank);

    connect(m_useStock, &QCheckBox::clicked, this, &PayPane::stockWanted);
    connect(m_defaultRule, &QPushButton::clicked, this, &PayPane::defaultRuleWanted);
    connect(m_feeButton, &QPushButton::clicked, this, &PayPane::feeProfileWanted);
    connect(&sheet, &SheetModel::totalsChanged, this, &PayPane::refresh);
    connect(&sheet, &SheetModel::settingsChanged, this, &PayPane::refresh);
    connect(&sheet, &SheetModel::servingProgress, this, &PayPane::showProgress);
    refresh();
}

StockPanel* PayPane::stock()
{
    // A table view with its headers and model: some 8 M instructions of the
    // sheet's start, before the first paint, for a part most sheets never show.
    if (!m_stock) {
        m_stock = new StockPanel(m_sheet, this);
        m_stock->hide();                    // until the sheet has a stock (refresh)
        m_column->insertWidget(1, m_stock); // under the rules
        setTabOrder(m_defaultRule, m_stock);
        setTabOrder(m_stock, m_feeButton);
        connect(&m_stock->stockModel(), &StockModel::editRefused, this, &PayPane::stockEditRefused);
    }
    return m_stock;
}

void PayPane::setFeeSource(const FeeSource& source)
{
    m_feeSource = &source;
    m_feeButton->setToolTip(QStringLiteral("手数料表: ") + source.description());
    refresh();
}

void PayPane::setBankVisible(bool visible)
{
    for (QWidget* widget :
         {static_cast<QWidget*>(m_bankCaption), static_cast<QWidget*>(m_bank), m_feeRow})
        widget->setVisible(visible);
    emit heightChanged();
}

void PayPane::refresh()
{
    const bool stock = m_sheet.list().stock().has_value();
    m_useStock->setChecked(stock);
    if ((stock || m_stock) && this->stock()->isVisibleTo(this) != stock) {
        m_stock->setVisible(stock);
        emit heightChanged();
    }
    m_defaultRuleText->setText(QStringLiteral("既定の金種指定: ") +
                               ruleInWords(m_sheet.list().defaultRule()));
    m_bankCaption->setText(stock ? QStringLiteral("銀行での払い出し（在庫で足りない分）")
                                 : QStringLiteral("銀行での払い出し（すべての枚数）"));
    if (m_sheet.serving())
        return; // the progress says how far it is
    QStringList told;
    if (stock)
        told << (m_sheet.rowsShortOfStock() == 0 ? QStringLiteral("どの行も在庫で払えます")
                 : m_sheet.rowsKeptToTheCoinLimit() == 0
                     ? QStringLiteral(
                           "残りの在庫で払えない行: %1 行（赤。足りない分は銀行に頼みます）")
                           .arg(m_sheet.rowsShortOfStock())
                     : QStringLiteral("残りの在庫で払えない行: %1 行（赤。うち %2 行は硬貨 20 "
                                      "枚の上限を守るため。足りない分は銀行に頼みます）")
                           .arg(m_sheet.rowsShortOfStock())
                           .arg(m_sheet.rowsKeptToTheCoinLimit()));
    if (m_sheet.unpayableRows() > 0)
        told << QStringLiteral("金種指定で払えない行: %1 行（赤。合計に含めません）")
                    .arg(m_sheet.unpayableRows());
    if (m_sheet.rowsOverLegalTender() > 0)
        told << QStringLiteral("同じ硬貨が 20 枚を超える行: %1 行（法定通貨は 20 枚まで）")
                    .arg(m_sheet.rowsOverLegalTender());
    m_status->setText(told.join(QStringLiteral("　")));
    m_status->setVisible(!told.isEmpty());
    // Red while some row is; set only on a change, as a new palette repaints.
    const bool red = m_sheet.rowsShortOfStock() > 0 || m_sheet.unpayableRows() > 0;
    if (red != m_statusRed) {
        m_statusRed = red;
        QPalette palette = this->palette();
        if (red)
            palette.setColor(QPalette::WindowText, QColor(0xB0, 0x1C, 0x1C));
        m_status->setPalette(palette);
    }
    if (m_feeSource)
        m_fee->setText(m_feeSource->estimate(m_sheet.list().bankOrder()));
}

void PayPane::showProgress(int done, int total)
{
    if (done >= total)
        return;
    m_status->setVisible(true);
    m_status->setText(QStringLiteral("在庫から払う順に計算し直しています… %1 / %2 行")
                          .arg(groupedFigure(done), groupedFigure(total)));
    m_fee->setText(QStringLiteral("手数料の見積り: 計算中…"));
}

} // namespace tallivo
