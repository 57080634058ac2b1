/*
 * Splits single CSV or TSV records into fields and quotes cells for writing. All splitting ends in
 * one view-based splitter, whose result the other overloads copy into strings, and all quoting
 * ends in one appending function. The splitter expects one record at a time and does not treat a
 * line break as the end of a record.
 */
#include "batch/csv.h"

namespace tallivo::batch {

std::vector<std::string> splitFields(std::string_view line)
{
    return splitFields(line, line.find('\t') != std::string_view::npos ? '\t' : ',');
}

std::vector<std::string> splitFields(std::string_view line, char separator)
{
    std::vector<std::string> fields;
    splitFieldsInto(line, separator, fields);
    return fields;
}

// The views may point into the local buffer, so they are copied before it goes away. Resizing and
// assigning lets the strings already in the vector keep their storage.
void splitFieldsInto(std::string_view record, char separator, std::vector<std::string>& fields)
{
    std::string buffer;
    std::vector<std::string_view> views;
    splitFieldViews(record, separator, buffer, views);
    fields.resize(views.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        fields[i].assign(views[i]);
}

// A first pass handles records without quotes; at the first quote it gives up and the full parser
// starts over. An empty record gives one empty field. Clearing the buffer invalidates views from
// an earlier call that used it.
void splitFieldViews(std::string_view record, char separator, std::string& buffer,
                     std::vector<std::string_view>& fields)
{
    fields.clear();
    buffer.clear();
    // Most records hold no quote: their fields are the runs between the
    // separators, found in one look at each byte (records are short).
    std::size_t plainStart = 0;
    bool plain = true;
    for (std::size_t i = 0; plain && i < record.size(); ++i) {
        if (record[i] == separator) {
            fields.emplace_back(record.data() + plainStart, i - plainStart);
            plainStart = i + 1;
        }
        plain = record[i] != '"';
    }
    if (plain) {
        fields.emplace_back(record.data() + plainStart, record.size() - plainStart);
        return;
    }
    // Drops the fields the first pass found before it met the quote.
    fields.clear();
    // Never more than the record: the views into the buffer stay where they are.
    buffer.reserve(record.size());
    // A field is a view into the record while its pieces follow each other there.
    std::size_t start = 0;
    std::size_t length = 0;
    bool inBuffer = false;
    std::size_t bufferStart = 0;
    // Adds a piece to the current field, copying only once the pieces stop being adjacent. In
    // "ab""cd" the first quote of the pair still extends the view over ab, but cd lies one byte
    // further on, so ab and the quote move to the buffer and cd follows them.
    auto append = [&](std::size_t at, std::size_t count) {
        if (count == 0)
            return;
        if (!inBuffer) {
            if (length == 0) {
                start = at;
                length = count;
                return;
            }
            if (start + length == at) {
                length += count;
                return;
            }
            bufferStart = buffer.size();
            buffer.append(record.substr(start, length));
            inBuffer = true;
        }
        buffer.append(record.substr(at, count));
    };
    auto endField = [&] {
        // Taking the buffer from bufferStart to its end works because the field being closed is
        // the last one written there.
        fields.push_back(inBuffer ? std::string_view(buffer).substr(bufferStart)
                                  : record.substr(length == 0 ? 0 : start, length));
        length = 0;
        inBuffer = false;
    };
    bool quoted = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    append(i, 1);
                    ++i;
                } else {
                    quoted = false;
                }
                continue;
            }
            std::size_t end = i + 1;
            while (end < record.size() && record[end] != '"')
                ++end;
            append(i, end - i);
            i = end - 1;
        } else if (c == '"' && atFieldStart) {
            // A quote opens quoting only at the start of a field; elsewhere it is kept as text.
            // Text after a closing quote joins the field, and an unclosed quote runs to the end of
            // the record.
            quoted = true;
            atFieldStart = false;
        } else if (c == separator) {
            endField();
            atFieldStart = true;
        } else {
            std::size_t end = i + 1;
            while (end < record.size() && record[end] != separator && record[end] != '"')
                ++end;
            append(i, end - i);
            i = end - 1;
            atFieldStart = false;
        }
    }
    // The last field has no separator after it, so "a," gives "a" and an empty field.
    endField();
}

void appendQuotedCell(std::string& out, std::string_view cell, char separator)
{
    // One look at each byte (find_first_of would look for each of the four
    // in turn at every byte), without a branch, so it goes many bytes at once.
    unsigned special = 0;
    for (const char c : cell)
        special |= unsigned(c == separator) | unsigned(c == '"') | unsigned(c == '\r') |
                   unsigned(c == '\n');
    if (!special) {
        out.append(cell);
        return;
    }
    out += '"';
    // Doubles each quote inside the cell, which splitFieldViews turns back into one.
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

std::string quoteCell(std::string_view cell, char separator)
{
    std::string quoted;
    appendQuotedCell(quoted, cell, separator);
    return quoted;
}

bool looksLikeFormula(std::string_view text)
{
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// The apostrophe goes in before quoting, so it ends up inside the quotes: =1,2 becomes "'=1,2". A
// number such as -5 gets one too, so use this for text cells only.
void appendCsvTextCell(std::string& out, std::string_view text)
{
    if (looksLikeFormula(text))
        appendQuotedCell(out, "'" + std::string(text), ',');
    else
        appendQuotedCell(out, text, ',');
}

std::string csvTextCell(std::string_view text)
{
    std::string cell;
    appendCsvTextCell(cell, text);
    return cell;
}

} // namespace tallivo::batch
