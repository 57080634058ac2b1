#pragma once

// An entry for a count or an amount that is shown in groups of three as it
// is typed, edited as a spreadsheet edits a number: the caret stays after
// the digit the user typed however the commas move, Delete and Backspace
// take one digit (never a comma, never the whole entry), Ctrl+A selects
// all, and a figure above the entry's maximum is refused, not cut.
//
// (The main window's amount entries keep their own way, the caret always at
// the end: see amount_entry.h.)

#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <cstdint>
#include <optional>

namespace tallivo {

// A number's text being edited: the text and where the caret is in it.
struct GroupedEdit {
    QString text;
    int caret = 0;

    friend bool operator==(const GroupedEdit&, const GroupedEdit&) = default;
};

// The digits of `text` grouped by thousands, without leading zeros (a lone
// 0 stays), the caret after the same digits it followed before. Characters
// other than ASCII digits are dropped.
GroupedEdit regroupDigits(const QString& text, int caret);

// Removes the digit before (Backspace) or after (Delete) the caret,
// stepping over commas, or the selection when there is one; then regroups.
GroupedEdit deleteDigit(const QString& text, int caret, int selectionStart, int selectionLength,
                        bool forward);

// The edit a key makes: a digit typed (over the selection), or Delete and
// Backspace; nothing for any other key, or one with Ctrl, Alt or Meta.
std::optional<GroupedEdit> editForKey(const QKeyEvent* event, const QString& text, int caret,
                                      int selectionStart, int selectionLength);

class NumberEntry : public QLineEdit {
    Q_OBJECT

public:
    explicit NumberEntry(QWidget* parent = nullptr);

    // The largest figure the entry takes; its width and tooltip follow it.
    void setMaximum(std::int64_t maximum);
    std::int64_t maximum() const { return m_maximum; }

    // Nothing when the entry is empty.
    std::optional<std::int64_t> value() const;

    // Wide enough for the maximum in the entry's font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // Pastes go to the owner, which may fill several entries from a column.
    void pasteRequested(QClipboard::Mode mode);
    // A key or a text the entry could not take (a figure above the maximum).
    void textRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void apply(const GroupedEdit& edit);
    void onTextChanged(const QString& text);
    bool fits(const QString& text) const;

    std::int64_t m_maximum = 99'999'999;
    QString m_lastGoodText;
    bool m_applying = false;
};

// A spin box for a count (a page, a number of pieces) that shows its figure
// in groups of three and edits it as NumberEntry does; the arrows, Up and
// Down, Page Up and Page Down step it as any spin box. With a special value
// text for its minimum, emptying it gives the minimum.
class NumberBox : public QSpinBox {
    Q_OBJECT

public:
    explicit NumberBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const GroupedEdit& edit);
};

} // namespace tallivo
