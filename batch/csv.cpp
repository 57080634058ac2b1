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

void splitFieldsInto(std::string_view record, char separator, std::vector<std::string>& fields)
{
    std::size_t count = 0;
    auto field = [&]() -> std::string& {
        if (count == fields.size())
            fields.emplace_back();
        std::string& f = fields[count++];
        f.clear();
        return f;
    };
    std::string* current = &field();
    bool quoted = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    current->push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current->push_back(c);
            }
        } else if (c == '"' && atFieldStart) {
            quoted = true;
            atFieldStart = false;
        } else if (c == separator) {
            current = &field();
            atFieldStart = true;
        } else {
            // The rest of a plain field at once.
            std::size_t end = i + 1;
            while (end < record.size() && record[end] != separator && record[end] != '"')
                ++end;
            current->append(record.substr(i, end - i));
            i = end - 1;
            atFieldStart = false;
        }
    }
    fields.resize(count);
}

std::string quoteCell(std::string_view cell, char separator)
{
    const char special[] = {separator, '"', '\r', '\n'};
    if (cell.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos)
        return std::string(cell);
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool looksLikeFormula(std::string_view text)
{
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string csvTextCell(std::string_view text)
{
    if (looksLikeFormula(text))
        return quoteCsvCell("'" + std::string(text));
    return quoteCsvCell(text);
}

} // namespace tallivo::batch
