/*
 * Holds the text a list was read from in one buffer and finds its records by offset and length, so
 * cells are cut out, decoded and unquoted only when asked for. The buffer is either a shared file,
 * with records registered by add(), or a CSV that addCells() builds up in m_file; bytes() hides
 * which from the reading methods. Records are numbered from 1, and offsets count from m_start,
 * past any byte order mark. serialize() writes the shape, counts, places and buffer as one text,
 * and deserialize() reads them back in the same order, refusing a text that does not add up.
 */
#include "batch/source_file.h"

#include "batch/csv.h"
#include "batch/text_encoding.h"

#include <charconv>
#include <cstring>

namespace tallivo::batch {
namespace {

// Text that is not CP932 is taken as UTF-8 already and copied unchanged; only its line breaks are
// evened out.
std::string decoded(std::string_view bytes, Encoding encoding)
{
    std::string text;
    if (encoding != Encoding::Cp932) {
        text.assign(bytes);
    } else {
        Cp932Decoder decoder;
        decoder.decode(bytes, text);
        // The decoder's finish() clears the string it is given, so a lead byte cut off at the end
        // needs its own string; passing text would lose all that was decoded.
        std::string tail;
        decoder.finish(tail);
        text += tail;
    }
    // Line breaks within a quoted cell, as the reader hands them out.
    if (text.find('\r') != std::string::npos) {
        std::string flat;
        flat.reserve(text.size());
        // A CR before an LF is dropped and a lone CR becomes an LF: "a\r\nb\rc" turns into
        // "a\nb\nc".
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r')
                flat.push_back(text[i]);
            else if (i + 1 >= text.size() || text[i + 1] != '\n')
                flat.push_back('\n');
        }
        text = std::move(flat);
    }
    return text;
}

// The closing CRLF is relied on elsewhere: the constructor takes two bytes off for it, and
// deserialize() looks for it to find the end of the titles.
void appendCsvCells(std::string& out, const std::vector<std::string>& cells)
{
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            out += ',';
        out += quoteCsvCell(cells[c]);
    }
    out += "\r\n";
}

std::string trimmedTitle(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

std::string joinedName(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += name;
    }
    return joined;
}

// Walks the bytes once, cutting at separators outside quotes. A quote opens a quoted part only as
// the first byte of a field, so ab"c,d is two fields, while a,"b,c", is three, the last one empty.
// An empty record gives one empty field. The results are views into the record and live no longer
// than its bytes.
void rawFields(std::string_view record, char separator, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    bool quoted = false;
    bool atStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one quote character within the cell, so both are
                // passed and the field stays quoted.
                if (i + 1 < record.size() && record[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == '"' && atStart) {
            quoted = true;
            atStart = false;
            continue;
        }
        atStart = false;
        if (c == separator) {
            fields.push_back(record.substr(start, i - start));
            start = i + 1;
            atStart = true;
        }
    }
    fields.push_back(record.substr(start));
}

SourceFile::SourceFile(std::shared_ptr<const std::string> file, std::size_t start,
                       const InputShape& shape)
    : m_shared(std::move(file)), m_start(start), m_shape(shape)
{
    // The preview is only needed while a file is being opened, so shrink_to_fit asks for its
    // memory back as well.
    m_shape.preview.clear();
    m_shape.preview.shrink_to_fit();
}

SourceFile::SourceFile(const InputShape& shape, Origin origin) : m_origin(origin), m_shape(shape)
{
    m_shape.preview.clear();
    m_shape.preview.shrink_to_fit();
    // Its cells are kept as a CSV in UTF-8, under the titles when it has them.
    m_shape.encoding = Encoding::Utf8;
    // m_file itself holds no mark: m_start stays 0 and the offsets begin at the first cell.
    m_shape.byteOrderMark = true;
    m_shape.tabSeparated = false;
    if (!shape.headerCells.empty()) {
        appendCsvCells(m_file, shape.headerCells);
        // The range leaves out the CRLF: a title line of 5 bytes with its break gives 0 to 3.
        // lineEnd() counts on the break standing right at the range's end.
        m_header = {0, m_file.size() - 2};
    }
}

// For a source made of cells the view points into m_file, and addCells() may move that buffer, so
// take the view again after adding.
std::string_view SourceFile::bytes() const
{
    return std::string_view(m_shared ? *m_shared : m_file).substr(m_start);
}

std::string_view SourceFile::lineEnd() const
{
    const std::string_view all = bytes();
    // Looks at the byte just past the header, or past the first record without one, as ranges end
    // before their line break. With neither, or with a record that runs to the end of the file,
    // the answer is CRLF.
    std::size_t at = !m_header.empty() ? std::size_t(m_header.end)
                     : m_records.empty()
                         ? all.size()
                         : std::size_t(m_records.front().begin) + m_records.front().length;
    if (at < all.size() && all[at] == '\r')
        return at + 1 < all.size() && all[at + 1] == '\n' ? "\r\n" : "\r";
    if (at < all.size() && all[at] == '\n')
        return "\n";
    return "\r\n";
}

bool SourceFile::endsWithLineBreak() const
{
    const std::string_view all = bytes();
    // An empty source counts as ended, so a first line needs no break before it.
    return all.empty() || all.back() == '\n' || all.back() == '\r';
}

// The range is half open and is narrowed to 32 bits, so it must lie within kMaxBytes. The size
// after the push is the record's number, counted from 1.
std::uint32_t SourceFile::add(ByteRange bytes)
{
    m_records.push_back({std::uint32_t(bytes.begin), std::uint32_t(bytes.end - bytes.begin)});
    return std::uint32_t(m_records.size());
}

// Only for a source built from cells: with a shared file, bytes() reads that file and not m_file,
// where these cells go.
std::uint32_t SourceFile::addCells(std::span<const std::string_view> cells)
{
    const std::size_t begin = m_file.size();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            m_file += ',';
        m_file += quoteCsvCell(cells[c]);
    }
    // Measured before the CRLF is added, so the record's length leaves the line break out.
    m_records.push_back({std::uint32_t(begin), std::uint32_t(m_file.size() - begin)});
    m_file += "\r\n";
    return std::uint32_t(m_records.size());
}

// The record must be from 1 to recordCount(); raw() is the one that answers other numbers, with an
// empty view.
ByteRange SourceFile::place(std::uint32_t record) const
{
    const Span& span = m_records[record - 1];
    // Added in 64 bits, since two 32-bit values can sum past 4 GiB.
    return {span.begin, std::uint64_t(span.begin) + span.length};
}

std::string_view SourceFile::raw(std::uint32_t record) const
{
    if (record == 0 || record > m_records.size())
        return {};
    const Span& span = m_records[record - 1];
    return bytes().substr(span.begin, span.length);
}

std::vector<std::string> SourceFile::cells(std::uint32_t record) const
{
    if (record == 0 || record > m_records.size())
        return {};
    return splitFields(decoded(raw(record), encoding()), separator());
}

// A column of 0 or past the record's last field gives an empty string, so id() and department()
// can pass on the shape's column as it stands.
std::string SourceFile::cell(std::uint32_t record, int column) const
{
    if (column < 1)
        return {};
    const std::string_view text = raw(record);
    // Only the one field is decoded: most cells are asked for on their own.
    std::vector<std::string_view> fields;
    // Splitting before decoding works in CP932 because its trail bytes start at 0x40, above the
    // quote (0x22), comma (0x2C) and tab (0x09).
    rawFields(text, separator(), fields);
    if (std::size_t(column) > fields.size())
        return {};
    // The field still has its quotes, so splitFields() takes them off and a separator inside them
    // does not cut the cell.
    const std::vector<std::string> cell =
        splitFields(decoded(fields[std::size_t(column - 1)], encoding()), separator());
    return cell.empty() ? std::string() : cell.front();
}

std::string SourceFile::name(std::uint32_t record) const
{
    // A single name column is returned as it is, without building a list.
    if (m_shape.nameColumns.size() == 1)
        return cell(record, m_shape.nameColumns.front());
    std::vector<std::string> names;
    for (int column : m_shape.nameColumns)
        names.push_back(cell(record, column));
    return joinedName(names);
}

std::string SourceFile::title(int column) const
{
    return column >= 1 && std::size_t(column) <= m_shape.headerCells.size()
               ? m_shape.headerCells[std::size_t(column - 1)]
               : std::string();
}

int SourceFile::columnTitled(std::string_view title) const
{
    for (std::size_t c = 0; c < m_shape.headerCells.size(); ++c) {
        // Only the stored title is trimmed, so the argument must come without outer spaces. Of
        // several columns with the same title the first is found.
        if (trimmedTitle(m_shape.headerCells[c]) == title)
            return int(c) + 1;
    }
    return 0;
}

// The autosave's copy: a line of the form's fields, the header's cells as a
// CSV line, the records' places as decimal pairs, then the file's bytes.

namespace {

constexpr std::string_view kMagic = "tallivo-source 1\n";

// Columns 2 and 3 become "2;3"; no columns give an empty line, which reads back as none.
std::string joinedNumbers(const std::vector<int>& numbers)
{
    std::string out;
    for (int n : numbers)
        out += (out.empty() ? "" : ";") + std::to_string(n);
    return out;
}

// Reads a decimal number at `at` and the space or line break after it.
template <typename T> bool readNumber(std::string_view text, std::size_t& at, T& value)
{
    // from_chars reports an error for a value too large for T, so a record offset beyond 32 bits
    // is refused rather than cut short.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    at = std::size_t(end - text.data());
    // One separator at most is taken: after the last number the next byte may already belong to
    // the kept file, which can itself begin with a space or line break.
    if (at < text.size() && (text[at] == ' ' || text[at] == '\n'))
        ++at;
    return true;
}

} // namespace

std::string SourceFile::serialize() const
{
    std::string out(kMagic);
    const InputShape& s = m_shape;
    // The order of these 25 values is the format: deserialize() picks them by index, so a change
    // here must be made there too. A negative openedTotal goes out as its unsigned 64-bit form, -1
    // as 18446744073709551615, and the cast back restores it.
    for (const std::uint64_t n : {std::uint64_t(m_origin),
                                  std::uint64_t(m_start),
                                  std::uint64_t(s.encoding),
                                  std::uint64_t(s.byteOrderMark),
                                  std::uint64_t(s.tabSeparated),
                                  std::uint64_t(s.fieldCount),
                                  std::uint64_t(s.oneAmountPerLine),
                                  std::uint64_t(s.headerLine),
                                  std::uint64_t(s.amountColumn),
                                  std::uint64_t(s.amountBasis),
                                  std::uint64_t(s.idColumn),
                                  std::uint64_t(s.departmentColumn),
                                  std::uint64_t(s.columnsFromHeader),
                                  m_header.begin,
                                  m_header.end,
                                  std::uint64_t(openedWithStock),
                                  std::uint64_t(m_records.size()),
                                  std::uint64_t(m_start + bytes().size()),
                                  std::uint64_t(passedLines),
                                  std::uint64_t(openedTotal),
                                  std::uint64_t(pay.split),
                                  std::uint64_t(pay.amountIsCash),
                                  std::uint64_t(pay.transfer),
                                  std::uint64_t(pay.net),
                                  std::uint64_t(pay.payment)})
        out += std::to_string(n) + ' ';
    out.back() = '\n';
    out += joinedNumbers(s.nameColumns) + '\n';
    out += formatRule(openedDefaultRule) + '\n';
    std::string header;
    appendCsvCells(header, s.headerCells);
    out += header;
    std::string places;
    for (const Span& span : m_records)
        places += std::to_string(span.begin) + ' ' + std::to_string(span.length) + ' ';
    if (!places.empty())
        places.pop_back();
    out += places + '\n';
    // The whole buffer with any byte order mark, which is why the size written above adds m_start
    // to bytes().size().
    out += std::string_view(m_shared ? *m_shared : m_file);
    return out;
}

std::shared_ptr<SourceFile> SourceFile::deserialize(std::string_view text, std::string& error)
{
    // Set before anything is read, so that each early return reports it; it is cleared only on
    // success.
    error = "自動保存した元のファイルの写しが壊れています";
    if (!text.starts_with(kMagic))
        return nullptr;
    std::size_t at = kMagic.size();
    std::uint64_t n[25] = {};
    for (std::uint64_t& value : n) {
        if (!readNumber(text, at, value))
            return nullptr;
    }
    // The default constructor is private, so make_shared could not call it.
    auto source = std::shared_ptr<SourceFile>(new SourceFile());
    SourceFile& f = *source;
    InputShape& s = f.m_shape;
    // Workbook is the last Origin, so a larger number names none of them.
    if (n[0] > std::uint64_t(Origin::Workbook))
        return nullptr;
    f.m_origin = Origin(n[0]);
    f.m_start = std::size_t(n[1]);
    s.encoding = Encoding(n[2]);
    s.byteOrderMark = n[3] != 0;
    s.tabSeparated = n[4] != 0;
    s.fieldCount = int(n[5]);
    s.oneAmountPerLine = n[6] != 0;
    s.headerLine = long(n[7]);
    s.amountColumn = int(n[8]);
    s.amountBasis = AmountBasis(n[9]);
    s.idColumn = int(n[10]);
    s.departmentColumn = int(n[11]);
    s.columnsFromHeader = n[12] != 0;
    f.m_header = {n[13], n[14]};
    f.openedWithStock = n[15] != 0;
    const std::uint64_t records = n[16];
    const std::uint64_t size = n[17];
    f.passedLines = long(n[18]);
    f.openedTotal = std::int64_t(n[19]);
    f.pay = {n[20] != 0, n[21] != 0, int(n[22]), int(n[23]), int(n[24])};
    // Hands out the text up to the next line break and moves past it; fails when there is none.
    auto line = [&](std::string_view& out) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return false;
        out = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string_view names, rule;
    if (!line(names) || !line(rule))
        return nullptr;
    // For "2;3" the first turn reads 2 and goes on at index 2, the second reads 3 and steps past
    // the end.
    for (std::size_t from = 0; from < names.size();) {
        const std::size_t end = std::min(names.find(';', from), names.size());
        int column = 0;
        std::from_chars(names.data() + from, names.data() + end, column);
        s.nameColumns.push_back(column);
        from = end + 1;
    }
    const RuleReading reading = readRuleText(rule);
    if (!reading.ok())
        return nullptr;
    f.openedDefaultRule = reading.rule;
    // The header's CSV line may hold quoted line breaks: it ends with CRLF
    // outside quotes.
    {
        bool quoted = false;
        std::size_t end = at;
        for (; end + 1 < text.size(); ++end) {
            // A doubled quote within a cell flips the state twice and so leaves it as it was.
            if (text[end] == '"')
                quoted = !quoted;
            if (!quoted && text[end] == '\r' && text[end + 1] == '\n')
                break;
        }
        if (end + 1 >= text.size())
            return nullptr;
        const std::string_view header = text.substr(at, end - at);
        // An empty line means no titles; splitting it could leave one empty title instead.
        if (!header.empty())
            s.headerCells = splitFields(header, ',');
        at = end + 2;
    }
    f.m_records.reserve(std::size_t(records));
    for (std::uint64_t r = 0; r < records; ++r) {
        Span span;
        if (!readNumber(text, at, span.begin) || !readNumber(text, at, span.length))
            return nullptr;
        f.m_records.push_back(span);
    }
    // Without records the places line is a bare line break that no readNumber() call has taken;
    // with records the last length took it.
    if (records == 0 && at < text.size() && text[at] == '\n')
        ++at;
    // What remains must be exactly the size written, so a copy cut short or run on is refused.
    if (text.size() - at != size)
        return nullptr;
    // The bytes come back in m_file even for a text file; the restored m_origin still makes
    // faithful() true for it.
    f.m_file.assign(text.substr(at));
    if (f.m_start > f.m_file.size())
        return nullptr;
    // After this check raw() finds each record whole within the buffer. m_start was checked first,
    // so the 64-bit sum cannot wrap.
    for (const Span& span : f.m_records) {
        if (std::uint64_t(span.begin) + span.length + f.m_start > f.m_file.size())
            return nullptr;
    }
    error.clear();
    return source;
}

} // namespace tallivo::batch
