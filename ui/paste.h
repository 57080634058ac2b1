#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tallivo {

// Where the caret and the selection of the entry receiving a paste are.
struct PasteTarget {
    QString text;
    int cursor = 0;
    int selectionStart = -1; // -1 when nothing is selected
    int selectionLength = 0;
    int entriesLeft = 1; // this entry and those after it
};

// Judges a paste by the program's rule for amount text. One line goes into the
// entry at the caret (replacing the selection) and the entry's whole new text
// must read as an amount an entry can hold. Several lines, as a column copied
// from a spreadsheet, fill this entry and the ones after it, one line each;
// line breaks at the end are not lines, and a blank line leaves its entry
// empty. Gives the grouped texts for the entries from this one on, an empty
// list when there is nothing to paste, or nothing when the paste is refused.
std::optional<QStringList> planPaste(const QString& clipboardText, const PasteTarget& target);

} // namespace tallivo
