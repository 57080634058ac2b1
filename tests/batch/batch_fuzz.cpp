// Feeds arbitrary bytes to the payroll reader as a whole input, in each
// encoding and header mode, checking what must hold for any input: every row
// is an amount an entry can hold, read from exactly one cell (or, in a file of
// one amount per line, from the whole line), and comes with all the cells of
// its record; the totals are the sum of the rows.
#include "batch/batch.h"
#include "batch/byte_source.h"
#include "batch/csv.h"
#include "batch/payroll_reader.h"
#include "tests/support/fuzz_check.h"

#include <string>
#include <vector>

using namespace tallivo;
using namespace tallivo::batch;

using tallivo::test::check;

namespace {

struct Seen {
    long line;
    std::string record;
    std::vector<std::string> names;
    std::string amountText;
    Amount amount;
    std::vector<std::string> cells;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (Encoding encoding : {Encoding::Auto, Encoding::Utf8, Encoding::Cp932}) {
        for (Header header : {Header::Auto, Header::No}) {
            ReadOptions options;
            options.encoding = encoding;
            options.header = header;
            std::vector<Seen> rows;
            long lastLine = 0;
            ReadEvents events;
            events.row = [&](const PayrollRow& row) {
                check(row.line > lastLine);
                lastLine = row.line;
                rows.push_back({row.line, std::string(row.record), row.names,
                                std::string(row.amountText), row.amount,
                                std::vector<std::string>(row.cells.begin(), row.cells.end())});
            };
            events.badLine = [&](const ReadProblem& bad) {
                check(bad.line > lastLine && !bad.reason.empty());
                lastLine = bad.line;
            };
            MemoryBytes input(std::string_view(reinterpret_cast<const char*>(data), size));
            const ReadResult result = readPayroll(input, options, events);
            if (result.status != ReadStatus::Done)
                continue;

            const InputShape& shape = result.shape;
            const char separator = shape.tabSeparated ? '\t' : ',';
            Batch batch;
            std::int64_t sum = 0;
            for (const Seen& row : rows) {
                check(row.amount >= 0 && row.amount <= kMaxEntryAmount);
                const AmountReading reading = readAmountText(row.amountText, Commas::Grouping);
                check(reading.status == AmountReading::Status::Amount &&
                      reading.amount == row.amount);
                // No amount is a reading that joins two cells.
                const std::vector<std::string> fields = splitFields(row.record, separator);
                check(row.cells == fields);
                if (shape.oneAmountPerLine) {
                    check(row.names.empty());
                    check((fields.size() == 1 && row.amountText == fields[0]) ||
                          row.amountText == row.record);
                } else {
                    check(shape.amountColumn <= int(fields.size()) &&
                          row.amountText == fields[shape.amountColumn - 1]);
                    for (std::size_t i = 0; i < row.names.size(); ++i) {
                        const int column = shape.nameColumns[i];
                        check(row.names[i] ==
                              (column <= int(fields.size()) ? fields[column - 1] : std::string()));
                    }
                }
                check(batch.add(row.amount, breakDownAmount(row.amount, true)));
                sum += row.amount;
            }
            check(batch.tally().totalAmount() == sum);
            check(batch.rowCount() == std::int64_t(rows.size()));
        }
    }
    return 0;
}
