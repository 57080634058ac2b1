#include "batch/workbook_writer.h"

#include "batch/display_width.h"
#include "batch/file_io.h"

#include <xlsxwriter.h>

#ifdef TALLIVO_XLSXWRITER_SONAME
#include <dlfcn.h>
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

namespace tallivo::batch {
namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A cell's text as the file holds it: characters XML cannot carry (control
// characters) written _xHHHH_, as spreadsheets write them, and a text that
// happens to read as such an escape kept literal (_x005F_ stands for "_").
std::string cellText(std::string_view text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '_';
    });
    if (plain)
        return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", unsigned(u));
            out += escape;
        } else if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' &&
                   isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) &&
                   isHex(text[i + 5]) && text[i + 6] == '_') {
            out += "_x005F_";
        } else {
            out += text[i];
        }
    }
    return out;
}

// A whole number a spreadsheet holds exactly (a double's 53 bits).
std::optional<double> wholeNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    if (value > kExact)
        return std::nullopt;
    return double(negative ? -value : value);
}

// A number as a spreadsheet reads it from a CSV cell and shows it back the
// same: digits with an optional sign and decimals, no zero in front of the
// integer digits (a code such as 00123 stays text), within the 15
// significant digits it keeps.
std::optional<double> plainNumber(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (point != std::string_view::npos && fraction.empty()) ||
        (whole.size() > 1 && whole.front() == '0'))
        return std::nullopt;
    std::size_t significant = whole == "0" ? 0 : whole.size();
    significant += fraction.size();
    if (significant > 15)
        return std::nullopt;
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// How wide a figure shows with its thousands separators.
int figureWidth(std::string_view digits)
{
    const int length = int(digits.size());
    const int sign = !digits.empty() && digits.front() == '-' ? 1 : 0;
    return length + (length - sign - 1) / 3;
}

// The library's calls. Where it is a shared library it is loaded when the
// first workbook is written, not with the program: it brings a ZIP writer and
// OpenSSL (for MD5), and loading the three would add milliseconds and more
// than a megabyte to every start of the windows and the command, which
// seldom write a workbook. Where it is linked in (Windows), the calls are
// taken as they are.
#define TALLIVO_XLSXWRITER_CALLS(CALL)                                                             \
    CALL(workbook_new_opt)                                                                         \
    CALL(workbook_set_properties)                                                                  \
    CALL(workbook_add_format)                                                                      \
    CALL(workbook_add_worksheet)                                                                   \
    CALL(workbook_close)                                                                           \
    CALL(format_set_num_format)                                                                    \
    CALL(format_set_bold)                                                                          \
    CALL(format_set_bottom)                                                                        \
    CALL(format_set_top)                                                                           \
    CALL(format_set_align)                                                                         \
    CALL(worksheet_set_paper)                                                                      \
    CALL(worksheet_set_landscape)                                                                  \
    CALL(worksheet_set_header)                                                                     \
    CALL(worksheet_set_footer)                                                                     \
    CALL(worksheet_repeat_rows)                                                                    \
    CALL(worksheet_fit_to_pages)                                                                   \
    CALL(worksheet_freeze_panes)                                                                   \
    CALL(worksheet_write_blank)                                                                    \
    CALL(worksheet_write_number)                                                                   \
    CALL(worksheet_write_string)                                                                   \
    CALL(worksheet_set_column)                                                                     \
    CALL(lxw_strerror)

struct Library {
#define TALLIVO_DECLARE(name) decltype(&::name) name = nullptr;
    TALLIVO_XLSXWRITER_CALLS(TALLIVO_DECLARE)
#undef TALLIVO_DECLARE
    std::string error; // why it could not be loaded
};

const Library& library()
{
    static const Library loaded = [] {
        Library made;
#ifdef TALLIVO_XLSXWRITER_SONAME
        // Kept for the rest of the run: the next workbook finds it loaded.
        void* handle = dlopen(TALLIVO_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            made.error = std::string("ブックを書くライブラリを読み込めません: ") + dlerror();
            return made;
        }
#define TALLIVO_RESOLVE(name)                                                                      \
    made.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                         \
    if (!made.name) {                                                                              \
        made.error = "ブックを書くライブラリに " #name " がありません";                            \
        return made;                                                                               \
    }
#else
#define TALLIVO_RESOLVE(name) made.name = &::name;
#endif
        TALLIVO_XLSXWRITER_CALLS(TALLIVO_RESOLVE)
#undef TALLIVO_RESOLVE
        return made;
    }();
    return loaded;
}

} // namespace

struct WorkbookWriter::State {
    const Library* lib = &library();
    // Where the library assembles the file, by name: private to the user
    // (it holds the rows), and removed on every way out.
    std::optional<TemporaryName> scratch;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* formats[7] = {};
    lxw_format* figureText = nullptr;
    lxw_format* totalFigureText = nullptr;
    std::uint32_t row = 0;
    std::vector<int> widths;
    std::string error;

    void fail(const std::string& what)
    {
        if (error.empty())
            error = what;
    }

    void check(lxw_error result)
    {
        if (result != LXW_NO_ERROR)
            fail(lib->lxw_strerror(result));
    }

    lxw_format* format(Style style) const { return formats[int(style)]; }
};

WorkbookWriter::WorkbookWriter(const Properties& properties) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    if (!s.lib->error.empty()) {
        s.fail(s.lib->error);
        return;
    }
    // A name of its own, made before the library writes to it, so no other
    // file is ever overwritten.
    Result<TemporaryName> scratch = TemporaryName::make(".xlsx");
    if (!scratch) {
        s.fail("一時ファイルを作れません: " + scratch.error().reason);
        return;
    }
    s.scratch.emplace(std::move(*scratch));
    lxw_workbook_options options = {};
    // Rows go to temporary files as they come, not into memory.
    options.constant_memory = LXW_TRUE;
    s.workbook = s.lib->workbook_new_opt(s.scratch->path().c_str(), &options);
    if (!s.workbook) {
        s.fail("ブックを作れません");
        return;
    }
    lxw_doc_properties doc = {};
    std::string title = properties.title, subject = properties.subject, author = properties.author;
    doc.title = title.data();
    doc.subject = subject.data();
    doc.author = author.data();
    s.check(s.lib->workbook_set_properties(s.workbook, &doc));

    for (int i = 0; i < 7; ++i)
        s.formats[i] = s.lib->workbook_add_format(s.workbook);
    s.lib->format_set_num_format(s.format(Style::Figure), "#,##0");
    s.lib->format_set_bold(s.format(Style::Header));
    s.lib->format_set_bottom(s.format(Style::Header), LXW_BORDER_THIN);
    s.lib->format_set_bold(s.format(Style::HeaderFigure));
    s.lib->format_set_bottom(s.format(Style::HeaderFigure), LXW_BORDER_THIN);
    s.lib->format_set_align(s.format(Style::HeaderFigure), LXW_ALIGN_RIGHT);
    s.lib->format_set_bold(s.format(Style::TotalText));
    s.lib->format_set_top(s.format(Style::TotalText), LXW_BORDER_THIN);
    s.lib->format_set_bold(s.format(Style::TotalFigure));
    s.lib->format_set_top(s.format(Style::TotalFigure), LXW_BORDER_THIN);
    s.lib->format_set_num_format(s.format(Style::TotalFigure), "#,##0");
    s.figureText = s.lib->workbook_add_format(s.workbook);
    s.lib->format_set_align(s.figureText, LXW_ALIGN_RIGHT);
    s.totalFigureText = s.lib->workbook_add_format(s.workbook);
    s.lib->format_set_align(s.totalFigureText, LXW_ALIGN_RIGHT);
    s.lib->format_set_bold(s.totalFigureText);
    s.lib->format_set_top(s.totalFigureText, LXW_BORDER_THIN);
}

WorkbookWriter::~WorkbookWriter()
{
    if (m_state->workbook) {
        // Unfinished: the library's temporary files go, and the scratch file.
        m_state->lib->workbook_close(m_state->workbook);
    }
}

bool WorkbookWriter::ok() const
{
    return m_state->error.empty();
}

const std::string& WorkbookWriter::error() const
{
    return m_state->error;
}

void WorkbookWriter::addSheet(const std::string& name, const PageSetup& setup, int frozenRows)
{
    State& s = *m_state;
    if (!s.workbook)
        return;
    s.sheet = s.lib->workbook_add_worksheet(s.workbook, name.c_str());
    if (!s.sheet) {
        s.fail("シート「" + name + "」を作れません");
        return;
    }
    s.row = 0;
    s.widths.clear();
    s.lib->worksheet_set_paper(s.sheet, 9); // A4
    if (setup.landscape)
        s.lib->worksheet_set_landscape(s.sheet);
    if (!setup.header.empty())
        s.check(s.lib->worksheet_set_header(s.sheet, setup.header.c_str()));
    if (!setup.footer.empty())
        s.check(s.lib->worksheet_set_footer(s.sheet, setup.footer.c_str()));
    if (setup.repeatedRows > 0)
        s.check(s.lib->worksheet_repeat_rows(s.sheet, 0, lxw_row_t(setup.repeatedRows - 1)));
    if (setup.fitToWidth)
        s.lib->worksheet_fit_to_pages(s.sheet, 1, 0);
    if (frozenRows > 0)
        s.lib->worksheet_freeze_panes(s.sheet, lxw_row_t(frozenRows), 0);
}

void WorkbookWriter::addRow(const std::vector<Cell>& cells)
{
    State& s = *m_state;
    if (!s.sheet || !s.error.empty())
        return;
    if (s.row >= LXW_ROW_MAX) {
        s.fail("行が多すぎて 1 枚のシートに入りません (上限 " + std::to_string(LXW_ROW_MAX) +
               " 行)");
        return;
    }
    if (s.widths.size() < cells.size())
        s.widths.resize(cells.size(), 0);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        const auto column = lxw_col_t(c);
        const bool figure = cell.style == Style::Figure || cell.style == Style::TotalFigure;
        lxw_format* format = s.format(cell.style);
        if (cell.text.empty()) {
            if (cell.style != Style::Value)
                s.check(s.lib->worksheet_write_blank(s.sheet, s.row, column, format));
            continue;
        }
        int width = 0;
        if (cell.style == Style::Value) {
            if (const std::optional<double> number = plainNumber(cell.text))
                s.check(s.lib->worksheet_write_number(s.sheet, s.row, column, *number, format));
            else
                s.check(s.lib->worksheet_write_string(s.sheet, s.row, column,
                                                      cellText(cell.text).c_str(), format));
            width = displayWidth(cell.text);
        } else if (const std::optional<double> number =
                       figure ? wholeNumber(cell.text) : std::nullopt) {
            s.check(s.lib->worksheet_write_number(s.sheet, s.row, column, *number, format));
            width = figureWidth(cell.text);
        } else {
            if (figure)
                format = cell.style == Style::TotalFigure ? s.totalFigureText : s.figureText;
            s.check(s.lib->worksheet_write_string(s.sheet, s.row, column,
                                                  cellText(cell.text).c_str(), format));
            width = displayWidth(cell.text);
        }
        s.widths[c] = std::max(s.widths[c], width);
    }
    ++s.row;
}

void WorkbookWriter::fitColumns()
{
    State& s = *m_state;
    if (!s.sheet)
        return;
    // Character widths as the spreadsheet counts them (a Japanese character
    // two), a little room either side, and never wider than a page.
    for (std::size_t c = 0; c < s.widths.size(); ++c) {
        const double width = std::clamp(s.widths[c] + 2, 6, 60);
        s.check(s.lib->worksheet_set_column(s.sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr));
    }
}

Result<std::string> WorkbookWriter::finish()
{
    State& s = *m_state;
    if (!s.workbook) {
        s.fail("ブックを作れません");
        return TextError{0, 0, {}, s.error};
    }
    const lxw_error closed = s.lib->workbook_close(s.workbook);
    s.workbook = nullptr;
    s.check(closed);
    std::optional<std::string> bytes;
    if (s.error.empty()) {
        // The library's own file: as large as the table makes it.
        Result<std::string> read =
            readSmallFile(s.scratch->path(), std::numeric_limits<std::size_t>::max());
        if (read)
            bytes = std::move(*read);
        else
            s.fail("書いたブックを読み戻せません: " + read.error().reason);
    }
    s.scratch.reset();
    if (!s.error.empty())
        return TextError{0, 0, {}, s.error};
    return std::move(*bytes);
}

std::string WorkbookWriter::headerText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

} // namespace tallivo::batch
