#pragma once

// The rows of a long report, kept until every input has been read: nothing
// reaches the output before then (a bad line further on means no table at
// all). They are kept in memory up to a limit and beyond it in a temporary
// file, so memory stays bounded whatever the number of rows. The file is
// private to the user and has no name (batch::temporaryFile), so nothing of
// it outlives the run; it is made with the spool, so where none can be made
// the run stops before reading, whatever the input's length.
//
// A row is kept compact: its names' bytes and its amount, and the rest only
// where it is not what it mostly is (pieces other than the greedy ones, a
// part from the bank, a transfer, a row out of line order). The widest cell
// of each column can be noted as the rows go in, with each name's width, so a
// table for people is laid out without measuring anything twice.

#include "batch/file_io.h"
#include "cli/report.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tallivo::cli {

class RowSpool final : public RowSource {
public:
    // What is kept in memory before the rows go to the file.
    static constexpr std::size_t kMemoryLimit = std::size_t(64) << 20;

    // `noteWidths`: note the widest cells (for a text table) as rows go in.
    [[nodiscard]] static Result<RowSpool> open(bool noteWidths = false,
                                               std::size_t memoryLimit = kMemoryLimit);

    Result<void> append(const ReportRow& row) { return append(row, row.names); }
    // The row with these names in place of its own (spared a copy of them).
    Result<void> append(const ReportRow& row, std::span<const std::string> names);
    bool rewind() override;
    bool next(ReportRow& row) override;
    // The first read or write of the spool that failed, if any: next() ends
    // at one as at the last row.
    Result<void> status() const;
    // The widest cells of the rows appended so far (when noted).
    const ColumnMaxima& maxima() const { return m_maxima; }
    // Whether rows have gone on to the file.
    bool spilled() const { return m_spilled; }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    RowSpool(batch::File file, bool noteWidths, std::size_t memoryLimit);
    bool fail();
    // A block with room for `size` more bytes at the end of the rows.
    Block* roomFor(std::size_t size);
    bool spill(Block& block);
    // The next block of rows to read, in `m_reading`; false after the last.
    bool nextBlock();

    batch::File m_file;
    std::optional<TextError> m_failure;
    std::vector<Block> m_blocks; // in memory, in row order; then the file's
    std::size_t m_memory = 0;    // bytes held by m_blocks
    std::size_t m_memoryLimit = 0;
    bool m_spilled = false;
    // The last row appended: a row that follows it in the same input is
    // kept without its place.
    std::size_t m_lastInput = 0;
    long m_lastLine = 0;
    // Reading: which block, and where in it.
    bool m_reading = false;
    std::size_t m_block = 0;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    Block m_fromFile; // the file's block being read
    bool m_inFile = false;
    std::size_t m_readInput = 0;
    long m_readLine = 0;
    bool m_noteWidths = false;
    std::vector<ShownName> m_shown; // the names of the row being appended
    ColumnMaxima m_maxima;
};

} // namespace tallivo::cli
