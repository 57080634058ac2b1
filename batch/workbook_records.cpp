#include "batch/workbook_records.h"

#include "batch/csv.h"

#include <algorithm>

namespace tallivo::batch {
namespace {

// The reader pads a record to the stated range only up to this width: a
// range wider than any table is a writer's guess (workbook_reader.cpp).
constexpr int kWidestStatedRange = 1024;

// A row as a CSV export of the sheet has it, for messages.
void joinInto(std::string& text, const std::vector<std::string>& cells)
{
    text.clear();
    std::size_t end = cells.size();
    while (end > 0 && cells[end - 1].empty())
        --end;
    for (std::size_t c = 0; c < end; ++c) {
        if (c > 0)
            text += ',';
        const std::string& cell = cells[c];
        if (cell.find_first_of(",\"\r\n") == std::string::npos)
            text += cell;
        else
            text += quoteCsvCell(cell);
    }
}

// Why a cell of this kind, standing where the amount is, makes its row a bad
// line; empty for the kinds an amount may be.
std::string cellProblem(CellKind kind, const std::string& text)
{
    switch (kind) {
    case CellKind::Date:
        return "金額のセルが日付・時刻 (" + text + ") で、金額ではありません";
    case CellKind::Boolean:
        return "金額のセルが " + text + " で、金額ではありません";
    case CellKind::Error:
        return "金額のセルがエラー値 (" + text + ") で、金額ではありません";
    case CellKind::Formula:
        return "金額のセルが計算結果の保存されていない数式です (表計算ソフトで開いて保存し直すと"
               "結果が入ります)";
    case CellKind::Empty:
    case CellKind::Text:
    case CellKind::Number:
        break;
    }
    return {};
}

std::string rangeText(const CellRange& range)
{
    return cellReference(range.first.column, range.first.row) + ":" +
           cellReference(range.last.column, range.last.row);
}

} // namespace

WorkbookRecords::WorkbookRecords(Workbook& book, std::size_t sheet)
    : m_book(book), m_sheet(sheet),
      m_sheetName(sheet < book.sheets().size() ? book.sheets()[sheet].name : std::string())
{
}

std::uint64_t WorkbookRecords::passSize()
{
    if (m_size == 0)
        m_size = std::max<std::uint64_t>(m_book.sheetBytes(m_sheet), 1);
    return m_size;
}

ReadStatus WorkbookRecords::pass(WorksheetEvents& events, const PassProgress& progress,
                                 std::string& error)
{
    events.progress = [&](std::uint64_t done, std::uint64_t) {
        return !progress || progress(done);
    };
    const WorksheetReading reading = m_book.readSheet(m_sheet, events);
    if (reading.error) {
        error = reading.error.message;
        return ReadStatus::Unreadable;
    }
    return reading.cancelled ? ReadStatus::Cancelled : ReadStatus::Done;
}

bool WorkbookRecords::look(std::string& error)
{
    if (!m_looked) {
        m_looked = true;
        std::size_t widest = 0;
        WorksheetEvents events;
        events.record = [&](const WorksheetRecord& record) {
            // One record past the first ones tells the sheet goes on.
            if (m_survey.leading.size() == kLeadingRecords)
                return false;
            KeptRecord kept{record.row, record.cells, {}};
            joinInto(kept.text, record.cells);
            m_survey.leading.push_back(std::move(kept));
            widest = std::max(widest, record.cells.size());
            return true;
        };
        const WorksheetReading reading = m_book.readSheet(m_sheet, events);
        m_dimension = reading.dimension;
        if (reading.error) {
            m_lookFailed = true;
            m_lookError = reading.error.message;
        } else {
            m_whole = !reading.cancelled;
            const std::optional<CellRange>& range = m_dimension;
            m_trusted =
                range && range->last.column <= kWidestStatedRange &&
                std::all_of(m_survey.leading.begin(), m_survey.leading.end(),
                            [&](const KeptRecord& record) {
                                return record.line >= range->first.row &&
                                       record.line <= range->last.row &&
                                       record.cells.size() <= std::size_t(range->last.column);
                            });
            if (m_whole) {
                m_width = std::max<int>(1, int(widest));
                m_survey.records = long(m_survey.leading.size());
            } else if (m_trusted) {
                // The stated range's rows: at most as many as it says, an
                // estimate no rule depends on.
                m_width = std::max(1, range->last.column);
                m_survey.records = range->last.row - range->first.row + 1;
            }
        }
    }
    if (m_lookFailed)
        error = m_lookError;
    return !m_lookFailed;
}

std::uint64_t WorkbookRecords::surveySize()
{
    std::string error;
    // A sheet that cannot be read fails in the survey, which says why.
    if (!look(error))
        return 0;
    return m_whole || m_trusted ? 0 : passSize();
}

ReadStatus WorkbookRecords::survey(SourceSurvey& out, const PassProgress& progress,
                                   std::string& error)
{
    if (!look(error))
        return ReadStatus::Unreadable;
    if (!m_whole && !m_trusted) {
        // Nothing to go by but the rows: all of them, for the widest.
        std::size_t widest = 0;
        long records = 0;
        WorksheetEvents events;
        events.record = [&](const WorksheetRecord& record) {
            widest = std::max(widest, record.cells.size());
            ++records;
            return true;
        };
        if (const ReadStatus status = pass(events, progress, error); status != ReadStatus::Done)
            return status;
        m_width = std::max<int>(1, int(widest));
        m_survey.records = records;
        m_trusted = true; // the width is the sheet's own now
        m_dimension.reset();
    }
    out = m_survey;
    out.fieldCount = m_width;
    out.cellsMaySplitAmounts = false;
    for (KeptRecord& record : out.leading) {
        if (int(record.cells.size()) < m_width)
            record.cells.resize(std::size_t(m_width));
    }
    return ReadStatus::Done;
}

void WorkbookRecords::describe(InputShape& shape) const
{
    shape.encoding = Encoding::Utf8;
    shape.byteCount = m_size;
}

ReadStatus WorkbookRecords::records(RecordSink& sink, const PassProgress& progress,
                                    std::string& error)
{
    // Reused from row to row.
    std::vector<std::string_view> cells;
    std::string text;
    std::string problem;
    std::vector<std::string> reasons;
    std::vector<std::string_view> reasonViews;
    const std::string range = m_dimension ? rangeText(*m_dimension) : std::string();

    WorksheetEvents events;
    events.record = [&](const WorksheetRecord& row) {
        Record record;
        record.line = row.row;
        cells.assign(row.cells.begin(), row.cells.end());
        if (int(cells.size()) < m_width)
            cells.resize(std::size_t(m_width));
        record.cells = cells;
        joinInto(text, row.cells);
        record.text = text;
        if (int(row.cells.size()) > m_width) {
            // The stated range was too narrow after all: the row's last cell
            // lies outside the table's width.
            problem = "シートの使用範囲 (" + range + ") の外にセル (" +
                      cellReference(int(row.cells.size()), row.row) + ") がある行";
            record.problem = problem;
        }
        const bool special = std::any_of(row.kinds.begin(), row.kinds.end(), [](CellKind kind) {
            return kind != CellKind::Text && kind != CellKind::Number && kind != CellKind::Empty;
        });
        if (special) {
            reasons.resize(row.kinds.size());
            reasonViews.resize(row.kinds.size());
            for (std::size_t c = 0; c < row.kinds.size(); ++c) {
                reasons[c] = cellProblem(row.kinds[c], row.cells[c]);
                reasonViews[c] = reasons[c];
            }
            record.cellProblems = reasonViews;
        }
        sink.take(record);
        return true;
    };
    return pass(events, progress, error);
}

std::string WorkbookRecords::placeOf(long line, int column) const
{
    if (column >= 1)
        return " [" + m_sheetName + "] " + cellReference(column, line);
    return " [" + m_sheetName + "] " + std::to_string(line) + " 行目";
}

} // namespace tallivo::batch
