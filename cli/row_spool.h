#pragma once

// The rows of a long report, kept in a temporary file rather than in memory:
// nothing reaches the output until every input has been read, and memory
// stays flat whatever the number of rows. The file is written and read back
// a mebibyte at a time, and the widest cell of each column is noted as the
// rows go in, so a table for people is laid out without a pass to measure.

#include "cli/report.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tallivo::cli {

class RowSpool final : public RowSource {
public:
    // `noteWidths`: note the widest cells (for a text table) as rows go in.
    explicit RowSpool(bool noteWidths = false);
    ~RowSpool() override;
    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;

    // False with `error()` set when the temporary file cannot be written.
    bool append(const ReportRow& row);
    bool rewind() override;
    bool next(ReportRow& row) override;

    // The widest cells of the rows appended so far (when noted).
    const ColumnMaxima& maxima() const { return m_maxima; }
    const std::string& error() const { return m_error; }

private:
    bool fail();
    bool flush();
    // At least `size` more bytes of the file in the read buffer; false at its end.
    bool fill(std::size_t size) { return m_buffer.size() - m_at >= size || refill(size); }
    bool refill(std::size_t size);

    std::FILE* m_file = nullptr;
    std::string m_error;
    std::vector<char> m_buffer; // rows not yet written, or read and not yet taken
    std::size_t m_at = 0;       // reading: the next row's place in the buffer
    bool m_reading = false;
    bool m_noteWidths = false;
    ColumnMaxima m_maxima;
};

} // namespace tallivo::cli
