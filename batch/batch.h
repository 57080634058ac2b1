#pragma once

// The batch 金種表: amounts read from files or standard input, each broken down
// on its own, and the totals over all of them, exact for any number of rows.

#include "calculation.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

enum class Encoding { Auto, Utf8, Cp932 };
enum class Header { Auto, Yes, No };

struct Options {
    Encoding encoding = Encoding::Auto;
    Header header = Header::Auto;
    bool includeNisen = true;
    bool keepRows = true; // false for totals only: memory stays flat
    int nameColumn = 1;   // columns of a CSV/TSV table, counted from 1
    int amountColumn = 2;
};

struct Row {
    std::string name;
    Amount amount = 0;
    AmountBreakdown breakdown;
};

struct BadLine {
    std::string file;
    long line = 0;
    std::string text;
    const char* reason = "";
};

// Coins are ordered from the bank in rolls of fifty (棒金) and loose pieces.
inline constexpr int kCoinsPerRoll = 50;

class Batch {
public:
    explicit Batch(const Options& options) : m_options(options) {}

    // Takes one line of UTF-8 text (without its line break). The first line of
    // each input may be a header row.
    void addLine(std::string_view file, long lineNumber, std::string_view line, bool firstOfInput);

    const std::vector<Row>& rows() const { return m_rows; }
    const WideTally& tally() const { return m_tally; }
    std::int64_t rowCount() const { return m_rowCount; }
    std::int64_t badLineCount() const { return m_badLines; }
    const Options& options() const { return m_options; }

    // Called for every line that is not an amount, as it is met.
    std::function<void(const BadLine&)> onBadLine;
    // Called when a first line is taken for a header row and left out, so the
    // user can see it was not lost.
    std::function<void(const BadLine&)> onHeaderSkipped;

private:
    void add(std::string_view name, Amount amount);
    void reject(std::string_view file, long lineNumber, std::string_view line, const char* reason);
    void skipHeader(std::string_view file, long lineNumber, std::string_view line);

    Options m_options;
    std::vector<Row> m_rows;
    WideTally m_tally;
    std::int64_t m_rowCount = 0;
    std::int64_t m_badLines = 0;
};

// Reads a whole input, decoding it to UTF-8 (a BOM is dropped; in automatic
// mode text that is not UTF-8 is read as CP932), and hands its lines to the
// batch. Returns false with a message when the input cannot be read.
bool readInput(std::FILE* input, const std::string& name, Batch& batch, std::string& error);

} // namespace tallivo::batch
