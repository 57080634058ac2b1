#pragma once

// The rows of a long report, kept in a temporary file rather than in memory:
// nothing reaches the output until every input has been read, and memory
// stays flat whatever the number of rows. The file is private to the user and
// has no name (batch::temporaryFile), so nothing of it outlives the run.

#include "batch/file_io.h"
#include "cli/report.h"

#include <optional>

namespace tallivo::cli {

class RowSpool final : public RowSource {
public:
    [[nodiscard]] static Result<RowSpool> open();

    Result<void> append(const ReportRow& row);
    bool rewind() override;
    bool next(ReportRow& row) override;
    // The first read or write of the spool that failed, if any: next() ends
    // at one as at the last row.
    Result<void> status() const;

private:
    explicit RowSpool(batch::File file) : m_file(std::move(file)) {}
    bool fail();

    batch::File m_file;
    std::optional<TextError> m_failure;
};

} // namespace tallivo::cli
