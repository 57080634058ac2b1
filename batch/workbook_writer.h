#pragma once

// Writing workbooks (.xlsx): sheets of text and number cells, a row at a time,
// each with its print setup, given back as the file's bytes so that every
// caller writes them the way it writes any file (to a temporary file renamed
// over the target). Rows go to disk as they are written, so a long table
// needs no more memory than a row and the finished file.

#include "core/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

class WorkbookWriter {
public:
    enum class Style {
        Text,         // names, as the user wrote them
        Figure,       // a number shown with thousands separators (#,##0)
        Header,       // bold, with a rule below
        HeaderFigure, // a header over figures: bold, to the right, a rule below
        TotalText,    // bold, with a rule above
        TotalFigure,  // bold #,##0, with a rule above
        // A cell as its text says, as a spreadsheet reading a CSV file takes
        // it: a plain decimal number ("1001", "-3", "1234.5") as a number,
        // anything else (a 社員番号 "00123", a date, a name) as that text.
        Value,
    };

    struct Properties {
        std::string title;
        std::string subject;
        std::string author;
    };

    struct PageSetup {
        bool landscape = false;
        // "&L", "&C", "&R" sections and "&P", "&N" page fields, as spreadsheets
        // take them; a literal & in a text must be written &&.
        std::string header;
        std::string footer;
        int repeatedRows = 0; // rows from the top printed on every page
        bool fitToWidth = true;
    };

    explicit WorkbookWriter(const Properties& properties);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // False when the writer could not start (no temporary space): error().
    bool ok() const;
    const std::string& error() const;

    // A new sheet, which the following rows go to; rows go to the newest sheet.
    // `frozenRows` stay in view as the sheet scrolls.
    void addSheet(const std::string& name, const PageSetup& setup, int frozenRows);

    // Cells of a row, from the first column, each its text and style. A
    // Figure cell's text is a whole number ("250000", "-3"), written as a
    // number; any other text in it (a "-") is written as text, right-aligned.
    // An empty text leaves the cell empty but styled.
    struct Cell {
        std::string_view text;
        Style style = Style::Text;
    };
    void addRow(const std::vector<Cell>& cells);

    // Columns as wide as their widest cell so far, within reason.
    void fitColumns();

    // Closes the workbook: the whole file, or why not.
    Result<std::string> finish();

    // Text as a header or footer takes it literally.
    static std::string headerText(std::string_view text);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tallivo::batch
