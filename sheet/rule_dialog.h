#pragma once

// The compact editor of a 金種指定: per denomination whether it is used, a
// minimum and a maximum count, with the rule's text form beside them (typed
// there, the boxes follow). For a row it may also follow the sheet's default
// rule instead of having its own.

#include "core/cash_rule.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tallivo {

// A rule in words, for a cell, a tooltip or a label: "一万円・二千円なし、千円 5
// 枚以上"; the default rule is "指定なし".
QString ruleInWords(const CashRule& rule);

class RuleDialog : public QDialog {
    Q_OBJECT

public:
    // `followsDefault`: for a row, whether it has no rule of its own (the
    // boxes then show `defaultRule`); nothing for the sheet's default rule.
    RuleDialog(const QString& title, const CashRule& rule, std::optional<bool> followsDefault,
               const CashRule& defaultRule, QWidget* parent = nullptr);

    // The rule the boxes make (for a row that follows the default: none, the
    // default CashRule).
    CashRule rule() const;

    QCheckBox* useBox(int slot) const { return m_use[std::size_t(slot)]; }
    QSpinBox* minBox(int slot) const { return m_min[std::size_t(slot)]; }
    QLineEdit* textEdit() const { return m_text; }
    QCheckBox* followBox() const { return m_follow; }
    QLabel* problemLabel() const { return m_problem; }

private:
    CashRule fromBoxes() const;
    void showBoxes(const CashRule& rule);
    void showRule(const CashRule& rule);
    void boxesChanged();
    void textChanged(const QString& text);
    void followChanged();
    void setProblem(const QString& problem);

    CashRule m_defaultRule;
    std::array<QCheckBox*, kSlotCount> m_use{};
    std::array<QSpinBox*, kSlotCount> m_min{};
    std::array<QSpinBox*, kSlotCount> m_max{};
    QLineEdit* m_text = nullptr;
    QCheckBox* m_follow = nullptr;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_updating = false;
};

} // namespace tallivo
