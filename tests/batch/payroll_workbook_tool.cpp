// Writes a payroll file's list as the payroll workbook, keeping every column
// of the file, the way 名前を付けて保存 writes a list opened from it: the header
// and each row's cells, the amount column as figures, the 社員番号 and names
// as text. For the command tests that read the workbook back with LibreOffice:
//
//   tallivo_payroll_workbook IN.csv OUT.xlsx
//
// Exit status 1, with the reason on standard error, when it fails.

#include "batch/payroll_reader.h"
#include "batch/payroll_workbook.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace tallivo::batch;

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::unique_ptr<PayrollWorkbook> book;
    ReadEvents events;
    events.shaped = [&](const InputShape& shape) {
        PayrollWorkbookColumns columns;
        columns.titles = shape.headerCells;
        columns.amountColumns = {shape.amountColumn};
        columns.textColumns = shape.nameColumns;
        if (shape.idColumn > 0)
            columns.textColumns.push_back(shape.idColumn);
        book = std::make_unique<PayrollWorkbook>(columns);
    };
    events.row = [&](const PayrollRow& row) { book->row(row.cells); };
    int bad = 0;
    events.badLine = [&](const ReadProblem& problem) {
        std::fprintf(stderr, "%s%s: %s\n", argv[1], problem.place.c_str(), problem.reason.c_str());
        ++bad;
    };
    const ReadResult result = readPayroll(in, {}, events);
    std::fclose(in);
    if (result.status != ReadStatus::Done || bad > 0 || !book) {
        std::fprintf(stderr, "%s: %s\n", argv[1], result.error.c_str());
        return 1;
    }
    const tallivo::Result<std::string> bytes = book->finish();
    std::FILE* out = bytes ? std::fopen(argv[2], "wb") : nullptr;
    if (!out || std::fwrite(bytes->data(), 1, bytes->size(), out) != bytes->size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[2],
                     bytes ? "could not be written" : bytes.error().reason.c_str());
        return 1;
    }
    return 0;
}
