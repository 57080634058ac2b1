#include "csv.h"

namespace tallivo::batch {

std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields;
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    std::string field;
    bool quoted = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && atFieldStart) {
            quoted = true;
            atFieldStart = false;
        } else if (c == separator) {
            fields.push_back(std::move(field));
            field.clear();
            atFieldStart = true;
        } else {
            field.push_back(c);
            atFieldStart = false;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

std::string quoteCsvCell(std::string_view cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(cell);
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace tallivo::batch
