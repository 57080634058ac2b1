#include "ui/paste.h"

#include "core/amount_text.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace tallivo {
namespace {

// A text that arrives whole is read with commas only where thousands are
// grouped: "1,0005" or ",5" copied from somewhere is no amount.
std::optional<Amount> pastedAmount(const QString& text)
{
    const AmountReading reading = readAmountText(toStdString(text), Commas::Grouping);
    if (reading.status != AmountReading::Status::Amount)
        return std::nullopt;
    return reading.amount;
}

std::optional<QString> groupedAmount(const QString& text)
{
    const std::optional<Amount> amount = pastedAmount(text);
    if (!amount)
        return std::nullopt;
    return toQString(formatAmount(*amount, kEntryPattern));
}

} // namespace

std::optional<QStringList> planPaste(const QString& clipboardText, const PasteTarget& target)
{
    QStringList lines = clipboardText.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return QStringList{};

    if (lines.size() == 1) {
        // The pasted text is judged on its own first; joined to what the entry
        // holds, it is read as the entry reads its typed text.
        if (!pastedAmount(lines.first()))
            return std::nullopt;
        QString text = target.text;
        int at = target.cursor;
        if (target.selectionStart >= 0 && target.selectionLength > 0) {
            text.remove(target.selectionStart, target.selectionLength);
            at = target.selectionStart;
        }
        text.insert(std::clamp(at, 0, int(text.size())), lines.first());
        const std::optional<Amount> joined = parseAmount(toStdString(text));
        if (!joined)
            return std::nullopt;
        return QStringList{toQString(formatAmount(*joined, kEntryPattern))};
    }

    if (lines.size() > target.entriesLeft)
        return std::nullopt;
    QStringList texts;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            texts.append(QString());
            continue;
        }
        const std::optional<QString> grouped = groupedAmount(line);
        if (!grouped)
            return std::nullopt;
        texts.append(*grouped);
    }
    return texts;
}

} // namespace tallivo
