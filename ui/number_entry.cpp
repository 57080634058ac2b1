#include "ui/number_entry.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tallivo {
namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString grouped(const QString& digits)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

bool plainKey(const QKeyEvent* event)
{
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

GroupedEdit regroupDigits(const QString& text, int caret)
{
    QString digits;
    int before = 0; // digits before the caret
    for (int i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            continue;
        digits += text[i];
        if (i < caret)
            ++before;
    }
    int zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    before = std::max(0, before - zeros);

    GroupedEdit edit{grouped(digits), 0};
    // After the `before`-th digit, and before the comma that may follow it.
    for (int seen = 0; edit.caret < edit.text.size() && seen < before; ++edit.caret) {
        if (isDigit(edit.text[edit.caret]))
            ++seen;
    }
    return edit;
}

std::optional<GroupedEdit> editForKey(const QKeyEvent* event, const QString& text, int caret,
                                      int selectionStart, int selectionLength)
{
    if (!plainKey(event))
        return std::nullopt;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        return deleteDigit(text, caret, selectionStart, selectionLength,
                           event->key() == Qt::Key_Delete);
    const QString typed = event->text();
    if (typed.size() != 1 || !isDigit(typed[0]))
        return std::nullopt;
    QString next = text;
    int at = caret;
    if (selectionStart >= 0 && selectionLength > 0) {
        next.remove(selectionStart, selectionLength);
        at = selectionStart;
    }
    next.insert(at, typed);
    return regroupDigits(next, at + 1);
}

GroupedEdit deleteDigit(const QString& text, int caret, int selectionStart, int selectionLength,
                        bool forward)
{
    QString rest = text;
    int at = caret;
    if (selectionStart >= 0 && selectionLength > 0) {
        rest.remove(selectionStart, selectionLength);
        at = selectionStart;
    } else if (forward) {
        int i = caret;
        while (i < rest.size() && !isDigit(rest[i]))
            ++i;
        if (i < rest.size())
            rest.remove(i, 1);
    } else {
        int i = caret - 1;
        while (i >= 0 && !isDigit(rest[i]))
            --i;
        if (i >= 0) {
            rest.remove(i, 1);
            at = i;
        }
    }
    return regroupDigits(rest, at);
}

NumberEntry::NumberEntry(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, &NumberEntry::onTextChanged);
    setMaximum(m_maximum);
}

void NumberEntry::setMaximum(std::int64_t maximum)
{
    m_maximum = maximum;
    setMaxLength(int(grouped(QString::number(maximum)).size()));
    updateGeometry();
}

std::optional<std::int64_t> NumberEntry::value() const
{
    QString digits = text();
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty())
        return std::nullopt;
    return digits.toLongLong();
}

QSize NumberEntry::sizeHint() const
{
    // The widest figure the entry can hold, with the frame and margins the
    // style gives a line edit, so that no digit is ever cut.
    const QString widest =
        grouped(QString(int(QString::number(m_maximum).size()), QLatin1Char('8')));
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QString& candidate : {widest, grouped(QString::number(m_maximum))})
        width = std::max(width, metrics.horizontalAdvance(candidate));
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize content(width + margins.left() + margins.right() + 2 * 2 + 2,
                        metrics.height() + margins.top() + margins.bottom() + 2);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, this);
}

bool NumberEntry::fits(const QString& candidate) const
{
    QString digits = candidate;
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty())
        return true;
    if (digits.size() > 18)
        return false;
    for (QChar c : digits) {
        if (!isDigit(c))
            return false;
    }
    return digits.toLongLong() <= m_maximum;
}

void NumberEntry::apply(const GroupedEdit& edit)
{
    if (!fits(edit.text)) {
        emit textRefused();
        return;
    }
    m_applying = true;
    if (edit.text != text()) {
        // Replacing the text as one edit keeps it on the entry's undo stack.
        selectAll();
        insert(edit.text);
    }
    m_lastGoodText = edit.text;
    m_applying = false;
    setCursorPosition(edit.caret);
}

void NumberEntry::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int start = selectionStart();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;

    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if ((key == Qt::Key_Insert && mods == Qt::ShiftModifier) ||
        event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            emit pasteRequested(QClipboard::Clipboard);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (const std::optional<GroupedEdit> edit =
            editForKey(event, text(), cursorPosition(), start, length)) {
        apply(*edit);
        return;
    }
    if (event->text().isEmpty() || !plainKey(event)) {
        // The caret keys, selection with Shift, copy, cut, undo: as any entry.
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // any other character is not part of a number
}

void NumberEntry::mouseReleaseEvent(QMouseEvent* event)
{
    // X11 pastes the primary selection on a middle click.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        if (!isReadOnly())
            emit pasteRequested(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void NumberEntry::inputMethodEvent(QInputMethodEvent* event)
{
    event->ignore();
}

void NumberEntry::onTextChanged(const QString& current)
{
    if (m_applying)
        return;
    // Text set by the program (a paste, a worked-out figure, undo): grouped
    // as the entry shows it, or put back when it is no figure this entry takes.
    if (!fits(current)) {
        m_applying = true;
        setText(m_lastGoodText);
        m_applying = false;
        emit textRefused();
        return;
    }
    const GroupedEdit edit = regroupDigits(current, cursorPosition());
    m_lastGoodText = edit.text;
    if (edit.text != current) {
        m_applying = true;
        setText(edit.text);
        m_applying = false;
        setCursorPosition(edit.caret);
    }
}

NumberBox::NumberBox(QWidget* parent) : QSpinBox(parent)
{
    // Grouped by commas whatever the desktop's locale, as every figure here is.
    setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    setGroupSeparatorShown(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void NumberBox::apply(const GroupedEdit& edit)
{
    QLineEdit* line = lineEdit();
    if (edit.text.isEmpty()) {
        // Nothing left: the minimum, shown by its special text when it has one.
        setValue(minimum());
        if (!specialValueText().isEmpty())
            selectAll();
        return;
    }
    QString digits = edit.text;
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value > maximum())
        return; // refused, as a spin box refuses what its range does not hold
    // Below the minimum is a figure on its way (a 1 before the 2 of 12): kept
    // as typed, as a spin box keeps any intermediate text.
    line->setText(edit.text);
    line->setCursorPosition(edit.caret);
}

void NumberBox::keyPressEvent(QKeyEvent* event)
{
    QLineEdit* line = lineEdit();
    // The special text ("なし") is no figure to edit: typing replaces it.
    const bool special =
        !specialValueText().isEmpty() && value() == minimum() && line->text() == specialValueText();
    const QString text = special ? QString() : line->text();
    const int caret = special ? 0 : line->cursorPosition();
    const int start = special ? -1 : line->selectionStart();
    const int length = special || !line->hasSelectedText() ? 0 : int(line->selectedText().size());

    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (!isReadOnly()) {
        if (const std::optional<GroupedEdit> edit = editForKey(event, text, caret, start, length)) {
            apply(*edit);
            return;
        }
    }
    const QString typed = event->text();
    if (plainKey(event) && typed.size() == 1 && typed[0].isPrint()) {
        event->accept(); // any other character is not part of a number
        return;
    }
    QSpinBox::keyPressEvent(event);
}

} // namespace tallivo
