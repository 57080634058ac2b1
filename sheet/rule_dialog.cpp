/*
 * Edits one cash rule in two forms side by side: a grid of boxes per denomination and a line of
 * text. A change in the boxes rewrites the text, and typed text that can be read refills the
 * boxes; the result is taken from the boxes, not from the text. m_updating keeps a refill from
 * being mistaken for the user's edit. Edits in either form end in setProblem, which shows the
 * fault and decides whether OK can be pressed. While a row follows the sheet's default, both forms
 * show that rule and are locked.
 */
#include "sheet/rule_dialog.h"

#include "ui/number_entry.h"
#include "ui/toolkit.h"
#include "ui/window_place.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tallivo {
namespace {

QString faceName(int slot)
{
    return toQString(std::string(kDenominations[slot].name));
}

QString faceDigits(int slot)
{
    return QString::number(kDenominations[slot].faceValue);
}

} // namespace

QString ruleInWords(const CashRule& rule)
{
    // No words means nothing is restricted; the fallback keeps a label or cell from being blank.
    const std::string words = describeRule(rule);
    return words.empty() ? QStringLiteral("指定なし") : toQString(words);
}

RuleDialog::RuleDialog(const QString& title, const CashRule& rule,
                       std::optional<bool> followsDefault, const CashRule& defaultRule,
                       QWidget* parent)
    : QDialog(parent), m_defaultRule(defaultRule)
{
    setObjectName(QStringLiteral("ruleDialog"));
    keepOnScreen(this, objectName());
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);

    // Without a value there is nothing to follow: the box is not made and m_follow stays null,
    // which rule() and the end of this constructor test for.
    if (followsDefault) {
        m_follow = new QCheckBox(
            QStringLiteral("シートの既定に従う（%1）(&D)").arg(ruleInWords(defaultRule)), this);
        m_follow->setObjectName(QStringLiteral("followDefault"));
        m_follow->setChecked(*followsDefault);
        column->addWidget(m_follow);
    }

    // A column per denomination, as the sheet has them.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(px(60));
    const char* rows[] = {"使う", "最低", "最高"};
    for (int r = 0; r < 3; ++r)
        grid->addWidget(new QLabel(QString::fromUtf8(rows[r]), this), r + 1, 0);
    // Grid row 0 holds the names and column 0 the captions, so slot 0 sits in column 1.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        auto* name = new QLabel(faceName(slot), this);
        name->setAlignment(Qt::AlignCenter);
        grid->addWidget(name, 0, slot + 1);
        auto* use = new QCheckBox(this);
        use->setObjectName(QStringLiteral("use_") + faceDigits(slot));
        use->setAccessibleName(faceName(slot) + QStringLiteral("を使う"));
        grid->addWidget(use, 1, slot + 1, Qt::AlignCenter);
        auto* least = new NumberBox(this);
        least->setObjectName(QStringLiteral("min_") + faceDigits(slot));
        least->setAccessibleName(faceName(slot) + QStringLiteral("の最低枚数"));
        least->setRange(0, CashRule::kMaxCount);
        // The special text replaces the number at the bottom of the range, so a minimum of 0 is
        // shown as a dash.
        least->setSpecialValueText(QStringLiteral("－"));
        grid->addWidget(least, 2, slot + 1);
        auto* most = new NumberBox(this);
        most->setObjectName(QStringLiteral("max_") + faceDigits(slot));
        most->setAccessibleName(faceName(slot) + QStringLiteral("の最高枚数"));
        most->setRange(0, CashRule::kMaxCount);
        // Zero pieces at most is not using the denomination: the box above.
        most->setSpecialValueText(QStringLiteral("なし"));
        grid->addWidget(most, 3, slot + 1);
        m_use[std::size_t(slot)] = use;
        m_min[std::size_t(slot)] = least;
        m_max[std::size_t(slot)] = most;
        connect(use, &QCheckBox::toggled, this, &RuleDialog::boxesChanged);
        connect(least, &QSpinBox::valueChanged, this, &RuleDialog::boxesChanged);
        connect(most, &QSpinBox::valueChanged, this, &RuleDialog::boxesChanged);
    }
    column->addLayout(grid);

    auto* textRow = new QHBoxLayout;
    auto* textLabel = new QLabel(QStringLiteral("文字で(&T):"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("ruleText"));
    m_text->setPlaceholderText(QStringLiteral("例: exclude=10000,2000 min=1000:5 max=100:20"));
    textLabel->setBuddy(m_text);
    textRow->addWidget(textLabel);
    textRow->addWidget(m_text, 1);
    column->addLayout(textRow);
    // textEdited fires for typing but not for setText, so the text written by boxesChanged does
    // not come back here as an edit.
    connect(m_text, &QLineEdit::textEdited, this, &RuleDialog::textChanged);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ruleProblem"));
    m_problem->setWordWrap(true);
    QPalette red = m_problem->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x1C, 0x1C));
    m_problem->setPalette(red);
    column->addWidget(m_problem);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(m_buttons);

    // The label and the buttons must exist by now, because showRule ends in setProblem, which uses
    // both.
    showRule(followsDefault && *followsDefault ? defaultRule : rule);
    if (m_follow) {
        connect(m_follow, &QCheckBox::toggled, this, &RuleDialog::followChanged);
        // Called once by hand, since the box was ticked before the connection was made; this locks
        // the fields of a row that opens following the default.
        followChanged();
    }
}

// Reads the rule as the boxes stand. With a minimum of 5 and a maximum of 0 it has a minimum but
// no maximum; with a maximum of 20 it has both.
CashRule RuleDialog::fromBoxes() const
{
    CashRule rule;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t s = std::size_t(slot);
        // An unticked denomination is only excluded. Counts left in its disabled boxes are
        // ignored, and boxesChanged does not clear them, so they count again if it is ticked
        // again.
        if (!m_use[s]->isChecked()) {
            rule.exclude(slot);
            continue;
        }
        rule.setMinCount(slot, m_min[s]->value());
        if (m_max[s]->value() > 0)
            rule.setMaxCount(slot, m_max[s]->value());
    }
    return rule;
}

CashRule RuleDialog::rule() const
{
    if (m_follow && m_follow->isChecked())
        return CashRule();
    return fromBoxes();
}

void RuleDialog::showBoxes(const CashRule& rule)
{
    // setChecked and setValue emit the signals boxesChanged listens to. Without the flag, the
    // first box to change would write a half-filled rule over the text, even while the user is
    // typing it.
    m_updating = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t s = std::size_t(slot);
        m_use[s]->setChecked(rule.allows(slot));
        m_min[s]->setValue(rule.allows(slot) ? rule.minCount(slot) : 0);
        m_max[s]->setValue(rule.allows(slot) && rule.hasMaximum(slot) ? rule.maxCount(slot) : 0);
        m_min[s]->setEnabled(rule.allows(slot));
        m_max[s]->setEnabled(rule.allows(slot));
    }
    m_updating = false;
}

void RuleDialog::showRule(const CashRule& rule)
{
    showBoxes(rule);
    m_text->setText(toQString(formatRule(rule)));
    setProblem({});
}

void RuleDialog::boxesChanged()
{
    if (m_updating)
        return;
    // The text is rewritten even when the rule has a conflict, so both forms keep showing the same
    // thing; only OK is held back.
    const CashRule rule = fromBoxes();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        m_min[std::size_t(slot)]->setEnabled(rule.allows(slot));
        m_max[std::size_t(slot)]->setEnabled(rule.allows(slot));
    }
    m_text->setText(toQString(formatRule(rule)));
    bool anyUsed = false;
    for (int slot = 0; slot < kSlotCount; ++slot)
        anyUsed = anyUsed || rule.allows(slot);
    // A conflict is reported before the lack of any usable denomination, as the label shows one
    // problem at a time.
    if (const std::optional<int> slot = rule.firstConflict())
        setProblem(QStringLiteral("%1の最低枚数が最高枚数を超えています。").arg(faceName(*slot)));
    else if (!anyUsed)
        setProblem(QStringLiteral("使う金種がありません。"));
    else
        setProblem({});
}

void RuleDialog::textChanged(const QString& text)
{
    const RuleReading reading = readRuleText(toStdString(text));
    if (!reading.ok()) {
        // The boxes keep the last rule that could be read. OK is disabled meanwhile, so that older
        // rule cannot be accepted in place of the text.
        setProblem(QStringLiteral("読めません: %1").arg(toQString(reading.error->message())));
        return;
    }
    // Only the boxes are refilled, not the text as showRule would do: replacing it would change
    // the user's typing and move the cursor.
    showBoxes(reading.rule);
    setProblem({});
}

void RuleDialog::followChanged()
{
    // Ticking the box replaces what was entered with the default. Unticking leaves the default's
    // values in place, as the starting point for the row's own rule.
    const bool own = !m_follow->isChecked();
    if (!own)
        showRule(m_defaultRule);
    // This must come after showRule, which enables the count boxes by the rule alone and would
    // undo the lock.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::size_t s = std::size_t(slot);
        m_use[s]->setEnabled(own);
        m_min[s]->setEnabled(own && m_use[s]->isChecked());
        m_max[s]->setEnabled(own && m_use[s]->isChecked());
    }
    m_text->setEnabled(own);
}

void RuleDialog::setProblem(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace tallivo
