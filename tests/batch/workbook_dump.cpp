// Prints a worksheet's records as the reader gives them, for the command
// tests that compare workbooks made by other programs with their exact rows:
//
//   tallivo_workbook_dump FILE [SHEET]
//
// A line per record: the row, then each cell as KIND:TEXT, tab-separated
// (KIND one of - t n d b e f, for empty, text, number, date, boolean, error,
// formula). On a refusal, the message on standard error and exit status 1.

#include "batch/workbook_reader.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace tallivo::batch;

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // lines end as on Linux, for the comparison
#endif
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 2;
    }
    WorkbookError error;
    std::unique_ptr<Workbook> book = Workbook::open(file, error);
    std::optional<std::size_t> sheet;
    if (book)
        sheet = book->findSheet(argc > 2 ? argv[2] : "", error);
    WorksheetReading reading;
    if (sheet) {
        WorksheetEvents events;
        events.record = [](const WorksheetRecord& record) {
            std::printf("%ld", record.row);
            for (std::size_t c = 0; c < record.cells.size(); ++c)
                std::printf("\t%c:%s", "-tndbef"[int(record.kinds[c])], record.cells[c].c_str());
            std::printf("\n");
            return true;
        };
        reading = book->readSheet(*sheet, events);
        error = reading.error;
    }
    std::fclose(file);
    if (error) {
        std::fprintf(stderr, "%s\n", error.message.c_str());
        return 1;
    }
    return 0;
}
