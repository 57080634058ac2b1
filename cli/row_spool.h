#pragma once

// The rows of a long report, kept in a temporary file rather than in memory:
// nothing reaches the output until every input has been read, and memory
// stays flat whatever the number of rows. The file is private to the user and
// has no name (batch::temporaryFile), so nothing of it outlives the run. It is
// written and read back a mebibyte at a time, and the widest cell of each
// column can be noted as the rows go in, so a table for people is laid out
// without a pass to measure them.

#include "batch/file_io.h"
#include "cli/report.h"

#include <optional>
#include <vector>

namespace tallivo::cli {

class RowSpool final : public RowSource {
public:
    // `noteWidths`: note the widest cells (for a text table) as rows go in.
    [[nodiscard]] static Result<RowSpool> open(bool noteWidths = false);

    Result<void> append(const ReportRow& row);
    bool rewind() override;
    bool next(ReportRow& row) override;
    // The first read or write of the spool that failed, if any: next() ends
    // at one as at the last row.
    Result<void> status() const;
    // The widest cells of the rows appended so far (when noted).
    const ColumnMaxima& maxima() const { return m_maxima; }

private:
    RowSpool(batch::File file, bool noteWidths);
    bool fail();
    bool flush();
    // At least `size` more bytes of the file in the read buffer; false at its end.
    bool fill(std::size_t size) { return m_buffer.size() - m_at >= size || refill(size); }
    bool refill(std::size_t size);

    batch::File m_file;
    std::optional<TextError> m_failure;
    std::vector<char> m_buffer; // rows not yet written, or read and not yet taken
    std::size_t m_at = 0;       // reading: the next row's place in the buffer
    bool m_reading = false;
    bool m_noteWidths = false;
    ColumnMaxima m_maxima;
};

} // namespace tallivo::cli
