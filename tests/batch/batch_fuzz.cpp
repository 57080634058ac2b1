// Feeds arbitrary bytes to the batch reader as a whole input, in each
// encoding, checking that every row is a readable amount and that the totals
// are the sum of the rows.
#include "batch.h"
#include "fuzz_check.h"

#include <cstdio>
#include <string>

using namespace tallivo;
using namespace tallivo::batch;

using tallivo::test::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (Encoding encoding : {Encoding::Auto, Encoding::Utf8, Encoding::Cp932}) {
        Options options;
        options.encoding = encoding;
        Batch batch(options);
        std::int64_t bad = 0;
        batch.onBadLine = [&](const BadLine& line) {
            check(line.line >= 1);
            ++bad;
        };
        std::string copy(reinterpret_cast<const char*>(data), size);
        std::FILE* in = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
        if (!in)
            return 0;
        std::string error;
        readInput(in, "fuzz", batch, error);
        std::fclose(in);

        check(bad == batch.badLineCount());
        std::int64_t sum = 0;
        WideTally tally;
        for (const Row& row : batch.rows()) {
            check(row.amount >= 0 && row.amount <= kMaxEntryAmount);
            check(row.breakdown == breakDownAmount(row.amount, true));
            sum += row.amount;
            tally.add(row.breakdown);
        }
        check(std::int64_t(batch.rows().size()) == batch.rowCount());
        check(batch.tally().totalAmount() == sum);
        for (int slot = 0; slot < kSlotCount; ++slot)
            check(batch.tally().count(slot) == tally.count(slot) && tally.count(slot) >= 0);
    }
    return 0;
}
