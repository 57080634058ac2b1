/*
 * Turns one worksheet of a workbook into a temporary CSV file. The input's first bytes decide
 * whether it is a workbook at all; then the sheet is found, and its rows pass through a callback
 * into a text buffer that is written out in large pieces. Each failure returns early with a status
 * and message, leaving the CSV unset.
 */
#include "cli/workbook_input.h"

#include "batch/csv.h"
#include "batch/text_encoding.h"
#include "batch/workbook_reader.h"
#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tallivo::cli {

WorkbookInput workbookInput(std::FILE* input, const std::string& worksheet)
{
    WorkbookInput result;
    char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, input);
    std::rewind(input);
    if (batch::fileSignature(std::string_view(head, got)) == batch::FileSignature::Other) {
        if (!worksheet.empty()) {
            result.status = kUsage;
            result.error = "--worksheet は Excel のブック (.xlsx) に使います";
        }
        return result;
    }
    batch::WorkbookError error;
    std::unique_ptr<batch::Workbook> book = batch::Workbook::open(input, error);
    std::optional<std::size_t> sheet;
    if (book)
        sheet = book->findSheet(worksheet, error);
    // Reached when either opening or the sheet lookup failed, as both report through the same
    // error object.
    if (!sheet) {
        result.status =
            error.failure == batch::WorkbookFailure::NoSuchSheet ? kUsage : kUnreadableInput;
        result.error = error.message;
        return result;
    }
    result.sheetName = book->sheets()[*sheet].name;
    Result<batch::File> file = batch::temporaryFile();
    if (!file) {
        result.status = kUnreadableInput;
        result.error = "a temporary file for the sheet: " + file.error().reason;
        return result;
    }
    std::FILE* csv = file->get();
    bool written = std::fwrite(batch::kUtf8Bom.data(), 1, batch::kUtf8Bom.size(), csv) ==
                   batch::kUtf8Bom.size();
    long line = 1;
    std::string text;
    batch::WorksheetEvents events;
    events.record = [&](const batch::WorksheetRecord& record) {
        // Pads skipped rows: after row 1, line is 2, so a record for row 4 first adds two empty
        // lines.
        for (; line < record.row; ++line)
            text += "\r\n";
        for (std::size_t c = 0; c < record.cells.size(); ++c) {
            if (c > 0)
                text += ',';
            std::string cell = record.cells[c];
            if (record.kinds[c] == batch::CellKind::Formula)
                cell = "(計算結果のない数式)";
            // Each break character becomes one space, so CR LF leaves two; a break kept inside
            // quotes would put later rows on the wrong line number.
            std::replace(cell.begin(), cell.end(), '\n', ' ');
            std::replace(cell.begin(), cell.end(), '\r', ' ');
            text += batch::quoteCsvCell(cell);
        }
        text += "\r\n";
        ++line;
        // Flushing at 1 MiB keeps the buffer small for long sheets. Once a write falls short,
        // written stays false and no further write is tried.
        if (text.size() >= (1 << 20)) {
            written = written && std::fwrite(text.data(), 1, text.size(), csv) == text.size();
            text.clear();
        }
        return written;
    };
    const batch::WorksheetReading reading = book->readSheet(*sheet, events);
    // Writes the rows left since the last flush, before success is judged.
    written = written && std::fwrite(text.data(), 1, text.size(), csv) == text.size();
    if (reading.error || !written) {
        result.status = kUnreadableInput;
        result.error =
            reading.error ? reading.error.message
                          : std::string("the temporary copy of the sheet: ") + std::strerror(errno);
        return result;
    }
    // The reader must start at the byte order mark, not at the end where writing stopped.
    std::rewind(csv);
    result.csv = std::move(*file);
    return result;
}

} // namespace tallivo::cli
