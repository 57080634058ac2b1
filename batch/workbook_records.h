#pragma once

// A workbook's worksheet as records of cells for the payroll reader's rules
// (payroll_reader.h): the record source of every .xlsx the command and the
// sheet open, so a workbook reads by the same rules as a CSV file.
//
// A record is a row of the sheet, numbered as the sheet numbers it, with its
// cells from column A as wide as the sheet's used range (as a CSV export of
// the sheet has them); rows without a cell are left out. Cells hold what the
// user sees (workbook_reader.h): a number as its digits, 250000, a text as it
// is, "250,000". A cell that is no amount whatever its text says (a date or a
// time by its number format, TRUE/FALSE, an error value, a formula stored
// without its result) is named with its reason when it stands where the
// amount is. Messages name a row's cell: " [1月] D14".
//
// The survey is cheap: a workbook states its used range (<dimension>) before
// its rows, so the first records and that range are enough, and the sheet is
// read in full once, for its rows. When the file states no range, or one its
// first rows contradict, the survey reads all of the sheet as a text file's
// does. A row with a cell beyond a stated range that then turns out too
// narrow is a bad line, named, never read some other way.

#include "batch/payroll_reader.h"
#include "batch/workbook_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace tallivo::batch {

class WorkbookRecords final : public RecordSource {
public:
    // `book` stays open, and is read by no one else, while this is used;
    // `sheet` is one of its worksheets (Workbook::findSheet).
    WorkbookRecords(Workbook& book, std::size_t sheet);

    std::uint64_t passSize() override;
    std::uint64_t surveySize() override;
    ReadStatus survey(SourceSurvey& out, const PassProgress& progress, std::string& error) override;
    void describe(InputShape& shape) const override;
    ReadStatus records(RecordSink& sink, const PassProgress& progress, std::string& error) override;
    // " [1月] D14" for a cell, " [1月] 14 行目" for a row.
    std::string placeOf(long line, int column) const override;

    const std::string& sheetName() const { return m_sheetName; }

private:
    // The sheet's start: its stated range and its first records.
    bool look(std::string& error);
    // One pass over the sheet's rows into `events`, its progress told.
    ReadStatus pass(WorksheetEvents& events, const PassProgress& progress, std::string& error);

    Workbook& m_book;
    std::size_t m_sheet;
    std::string m_sheetName;
    std::uint64_t m_size = 0;
    // What look() found.
    bool m_looked = false;
    bool m_lookFailed = false;
    std::string m_lookError;
    bool m_whole = false;   // the first records were all of the sheet
    bool m_trusted = false; // the stated range agrees with the first records
    std::optional<CellRange> m_dimension;
    SourceSurvey m_survey;
    // Every record is handed out this wide.
    int m_width = 1;
};

} // namespace tallivo::batch
