#include "ui/amount_entry.h"

#include "core/amount_text.h"
#include "ui/toolkit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace tallivo {
namespace {

// The characters a Windows edit control receives for Backspace, and for
// Ctrl+Backspace or Alt+Backspace (DEL).
constexpr int kBackspaceCharacter = 8;
constexpr int kDeleteCharacter = 127;

// QLineEdit keeps two pixels on either side of the text, and draws it in
// full only while the text, a pixel after it and the caret's pixel fit;
// wider, it scrolls the start of the amount out of view.
constexpr int kLineEditOwnRoom = 2 * 2 + 1 + 1;

// The character a key press types, as a Windows edit control would receive it
// (0 when the key types nothing). Ctrl and Alt combinations type control
// characters or nothing; both are refused like any non-digit.
int typedCharacter(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if (key == Qt::Key_Backspace)
        return (mods & (Qt::ControlModifier | Qt::AltModifier)) ? kDeleteCharacter
                                                                : kBackspaceCharacter;
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return key - Qt::Key_A + 1; // Ctrl+C is 3, Ctrl+V 22, Ctrl+X 24
        return event->text().isEmpty() ? 0 : 1;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    return text.at(0).unicode();
}

} // namespace

AmountEntry::AmountEntry(QWidget* parent) : QLineEdit(parent), m_face(*this)
{
    setMaxLength(kEntryMaxLength);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAcceptDrops(false);
    setDragEnabled(false);
    // The classic sunken edge, drawn in paintEvent: it matches the result labels
    // and costs a fraction of the style's rounded frame on every keystroke.
    setFrame(false);
    setTextMargins(2, 2, 2, 2);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QLineEdit::textChanged, this, &AmountEntry::onTextChanged);
}

int AmountEntry::textRoom() const
{
    const QMargins margins = textMargins();
    return width() - margins.left() - margins.right() - kLineEditOwnRoom;
}

void AmountEntry::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_face.fontChanged(text(), textRoom());
}

void AmountEntry::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitText();
}

void AmountEntry::fitText()
{
    m_face.fit(text(), textRoom());
}

void AmountEntry::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;

    // The Delete key empties the entry, whatever the modifiers and the caret.
    // Its own action (delete, delete word, cut) would then find nothing to do.
    if (key == Qt::Key_Delete) {
        setText(QString());
        return;
    }
    // Enter runs the window's default command and types nothing.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        emit pasteRequested(QClipboard::Clipboard);
        return;
    }

    const int character = typedCharacter(event);
    // Other keys bound to paste on X11 (Ctrl+Shift+Insert, F18) are judged
    // like the rest.
    if (character == 0 && event->matches(QKeySequence::Paste)) {
        emit pasteRequested(QClipboard::Clipboard);
        return;
    }
    if (character == 0) {
        // Keys that type nothing keep their editing action: the caret keys,
        // selection with Shift, Ctrl+Insert to copy.
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (character == kBackspaceCharacter || (character >= '0' && character <= '9')) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept(); // every other typed character is discarded
}

void AmountEntry::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().brush(QPalette::Base));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), true);
}

void AmountEntry::mouseReleaseEvent(QMouseEvent* event)
{
    // X11 pastes the primary selection on a middle click.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        emit pasteRequested(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void AmountEntry::contextMenuEvent(QContextMenuEvent* event)
{
    // The usual editing menu, in the toolkit's own words (and so in Japanese),
    // with each action named; its paste goes through the same judgement as
    // Shift+Insert.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const char* name, const char* text, QKeySequence::StandardKey key, bool enabled,
                   auto slot) {
        QAction* action = menu->addAction(QLineEdit::tr(text), this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setEnabled(enabled);
        return action;
    };
    const bool selection = hasSelectedText();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    add("edit-undo", "&Undo", QKeySequence::Undo, isUndoAvailable(), &QLineEdit::undo);
    add("edit-redo", "&Redo", QKeySequence::Redo, isRedoAvailable(), &QLineEdit::redo);
    menu->addSeparator();
    add("edit-cut", "Cu&t", QKeySequence::Cut, selection, &QLineEdit::cut);
    add("edit-copy", "&Copy", QKeySequence::Copy, selection, &QLineEdit::copy);
    add("edit-paste", "&Paste", QKeySequence::Paste, !clipboard->text().isEmpty(),
        [this] { emit pasteRequested(QClipboard::Clipboard); });
    add("edit-delete", "Delete", QKeySequence::UnknownKey, selection, &QLineEdit::del);
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll,
        !text().isEmpty() && selectedText() != text(), &QLineEdit::selectAll);
    menu->popup(event->globalPos());
}

void AmountEntry::inputMethodEvent(QInputMethodEvent* event)
{
    // The input method is switched off; converted text never reaches an entry.
    event->ignore();
}

void AmountEntry::onTextChanged(const QString& text)
{
    const std::string current = toStdString(text);
    // A digit typed over the selected comma of a full entry makes nine digits;
    // that text is regrouped, cut to ten characters and regrouped again, as
    // typing always has. Text that is no amount at all could only come by a
    // route that bypasses both the key filter and the paste check: it is put
    // back rather than kept or reshaped into some other amount.
    if (readAmountText(current).status == AmountReading::Status::Unreadable) {
        setText(m_lastGoodText);
        emit textRefused();
        return;
    }
    setCursorPosition(int(text.size()));
    const QString grouped = toQString(formatAmount(current, kEntryPattern));
    m_lastGoodText = grouped.left(kEntryMaxLength);
    setText(grouped); // changes raise a nested call, which regroups the cut text
    fitText();
}

} // namespace tallivo
