#pragma once

// The rows of a long report, kept in a temporary file rather than in memory:
// nothing reaches the output until every input has been read, and memory
// stays flat whatever the number of rows.

#include "cli/report.h"

#include <cstdio>
#include <string>

namespace tallivo::cli {

class RowSpool final : public RowSource {
public:
    RowSpool();
    ~RowSpool() override;
    RowSpool(const RowSpool&) = delete;
    RowSpool& operator=(const RowSpool&) = delete;

    // False with `error()` set when the temporary file cannot be written.
    bool append(const ReportRow& row);
    bool rewind() override;
    bool next(ReportRow& row) override;

    const std::string& error() const { return m_error; }

private:
    bool fail();

    std::FILE* m_file = nullptr;
    std::string m_error;
};

} // namespace tallivo::cli
