#pragma once

#include "ui/toolkit.h"

#include <QClipboard>
#include <QLineEdit>

namespace tallivo {

// One amount entry: digits and Backspace only, regrouped by thousands after
// every change with the caret at the end, emptied by the Delete key.
//
// Pastes do not go through the typed-character filter; the entry hands them
// to its owner (pasteRequested), which judges the whole text and may fill
// several entries from a copied column.
class AmountEntry : public QLineEdit {
    Q_OBJECT

public:
    explicit AmountEntry(QWidget* parent = nullptr);

    // The width the text has: inside the margins, less the room Qt keeps
    // for the caret.
    int textRoom() const;

signals:
    void pasteRequested(QClipboard::Mode mode);
    // Text arrived by a route the entry does not expect and could not read; it
    // was put back. The owner tells the user.
    void textRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void onTextChanged(const QString& text);
    // The whole amount stays in view: the face shrinks where it is too wide.
    void fitText();

    QString m_lastGoodText;
    FittedFace m_face;
};

} // namespace tallivo
