#include "batch/payroll_reader.h"

#include "batch/csv.h"
#include "batch/text_encoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace tallivo::batch {
namespace {

constexpr std::size_t kChunk = 1 << 20;
// The header and the title lines above it are looked for among the first
// records; the preview shows as many.
constexpr std::size_t kLeadingRecords = 64;
constexpr std::size_t kPreviewRecords = 20;

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Seeks and sizes past 2 GiB on every platform.
bool seekTo(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::uint64_t inputSize(std::FILE* input)
{
#ifdef _WIN32
    const bool atEnd = _fseeki64(input, 0, SEEK_END) == 0;
    const __int64 size = atEnd ? _ftelli64(input) : -1;
#else
    const bool atEnd = fseeko(input, 0, SEEK_END) == 0;
    const off_t size = atEnd ? ftello(input) : -1;
#endif
    std::rewind(input);
    return size < 0 ? 0 : std::uint64_t(size);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    // ASCII and ideographic spaces, as amounts are read.
    constexpr std::string_view kIdeographicSpace = "\u3000";
    for (;;) {
        if (!text.empty() && isSpace(text.front()))
            text.remove_prefix(1);
        else if (text.substr(0, 3) == kIdeographicSpace)
            text.remove_prefix(3);
        else
            break;
    }
    for (;;) {
        if (!text.empty() && isSpace(text.back()))
            text.remove_suffix(1);
        else if (text.size() >= 3 && text.substr(text.size() - 3) == kIdeographicSpace)
            text.remove_suffix(3);
        else
            break;
    }
    return text;
}

// A cell as a title is compared: spaces of either width dropped, full-width
// ASCII folded to ASCII, ASCII letters in lower case.
std::string titleKey(std::string_view cell)
{
    std::string key;
    std::size_t i = 0;
    while (i < cell.size()) {
        const DecodedCharacter c = decodeUtf8(cell.substr(i));
        if (c.length == 0) {
            key.push_back(cell[i++]);
            continue;
        }
        std::uint32_t cp = c.codePoint;
        i += c.length;
        if (cp == ' ' || cp == '\t' || cp == 0x3000)
            continue;
        if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        appendUtf8(key, cp);
    }
    return key;
}

constexpr std::array<std::string_view, 19> kAmountTitles{
    "支給額",       "金額",         "現金支給額", "差引支給額", "支払金額", "支払額", "支給金額",
    "差引支給金額", "現金支給金額", "手取額",     "手取り額",   "手取り",   "給与",   "給料",
    "支給合計",     "amount",       "pay",        "netpay",     "wage"};

constexpr std::array<std::string_view, 12> kNameTitles{
    "氏名",   "名前", "社員名",   "従業員名", "氏名(漢字)", "氏名（漢字）",
    "お名前", "name", "fullname", "employee", "担当者",     "受取人"};

constexpr std::array<std::string_view, 3> kTotalRowNames{"合計", "小計", "総計"};

bool isNameTitle(std::string_view cell)
{
    const std::string key = titleKey(cell);
    return std::find(kNameTitles.begin(), kNameTitles.end(), key) != kNameTitles.end();
}

// 合計, 小計 and 総計 all hold 計: a quick look before the full comparison.
bool mayBeTotalRowName(std::string_view cell)
{
    constexpr std::string_view kKei = "計";
    for (std::size_t i = 0; i + kKei.size() <= cell.size(); ++i) {
        if (cell[i] == kKei[0] && cell[i + 1] == kKei[1] && cell[i + 2] == kKei[2])
            return true;
    }
    return false;
}

bool isTotalRowName(std::string_view cell)
{
    const std::string key = titleKey(cell);
    return std::find(kTotalRowNames.begin(), kTotalRowNames.end(), key) != kTotalRowNames.end();
}

bool isBlankRecord(std::string_view record)
{
    for (char c : record) {
        if (!isSpace(c) && c != ',' && c != '"')
            return false;
    }
    return true;
}

// Reads the input a chunk at a time from its start, past a byte order mark,
// handing out UTF-8 for UTF-16 input and the bytes as they are otherwise.
class InputBytes {
public:
    InputBytes(std::FILE* input, Encoding bomEncoding) : m_input(input), m_utf16(bomEncoding) {}

    // An empty chunk at the end; `error` set when the system could not read.
    std::string_view next(std::string& error)
    {
        const std::size_t got = std::fread(m_buffer.get(), 1, kChunk, m_input);
        if (got == 0) {
            if (std::ferror(m_input))
                error = std::strerror(errno);
            if (m_utf16 != Encoding::Auto && !m_pending.empty()) {
                m_pending.clear();
                m_decoded = std::string(kReplacementCharacter); // a cut code unit
                return m_decoded;
            }
            return {};
        }
        m_done += got;
        std::string_view chunk(m_buffer.get(), got);
        if (m_utf16 == Encoding::Auto)
            return chunk;
        return decodeUtf16(chunk);
    }

    std::uint64_t bytesDone() const { return m_done; }

private:
    std::string_view decodeUtf16(std::string_view chunk)
    {
        m_decoded.clear();
        m_pending.append(chunk);
        const bool little = m_utf16 == Encoding::Utf16Le;
        auto unitAt = [&](std::size_t at) {
            const auto a = static_cast<unsigned char>(m_pending[at]);
            const auto b = static_cast<unsigned char>(m_pending[at + 1]);
            return static_cast<std::uint32_t>(little ? (b << 8) | a : (a << 8) | b);
        };
        std::size_t at = 0;
        while (at + 2 <= m_pending.size()) {
            const std::uint32_t unit = unitAt(at);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (at + 4 > m_pending.size())
                    break; // the low half is in the next chunk
                const std::uint32_t low = unitAt(at + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(m_decoded, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    at += 4;
                    continue;
                }
                m_decoded.append(kReplacementCharacter);
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                m_decoded.append(kReplacementCharacter);
            } else {
                appendUtf8(m_decoded, unit);
            }
            at += 2;
        }
        m_pending.erase(0, at);
        return m_decoded;
    }

    std::FILE* m_input;
    Encoding m_utf16; // Utf16Le, Utf16Be, or Auto for bytes as they are
    std::unique_ptr<char[]> m_buffer{new char[kChunk]};
    std::string m_pending;
    std::string m_decoded;
    std::uint64_t m_done = 0;
};

// Cuts the input into records: a line, or several when a quoted field holds
// line breaks. Lines end in LF, CRLF or CR, and are numbered from 1. A quote
// opens a quoted field only at the start of a field; `separators` are the
// bytes after which a field starts. Separators, quotes and line breaks are
// ASCII and never part of a UTF-8 or CP932 character, so bytes serve as well
// as characters.
class RecordSplitter {
public:
    explicit RecordSplitter(std::string_view separators)
    {
        for (char c : separators)
            m_separator[static_cast<unsigned char>(c)] = true;
    }

    template <typename Emit> void feed(std::string_view bytes, Emit emit)
    {
        std::size_t i = 0;
        const std::size_t n = bytes.size();
        while (i < n) {
            if (m_pendingCr) {
                m_pendingCr = false;
                if (bytes[i] == '\n') {
                    ++i; // the LF of a CRLF, counted with its CR
                    continue;
                }
            }
            // The run up to the next quote or line break is taken as it is.
            std::size_t end = i;
            while (end < n && !isSpecial(bytes[end]))
                ++end;
            if (end > i) {
                if (!m_quoted && m_record.empty() && end < n && bytes[end] != '"') {
                    // A whole record within the chunk, unquoted: no copy.
                    emit(m_recordLine, bytes.substr(i, end - i));
                    endLine(bytes[end]);
                    i = end + 1;
                    continue;
                }
                m_record.append(bytes.substr(i, end - i));
                m_afterQuote = false;
                i = end;
                if (i == n)
                    break;
            }
            const char c = bytes[i++];
            if (c == '"') {
                if (m_quoted) {
                    m_quoted = false;
                    m_afterQuote = true; // a second quote at once is a doubled one
                } else if (m_afterQuote || m_record.empty() ||
                           m_separator[static_cast<unsigned char>(m_record.back())]) {
                    m_quoted = true;
                    m_afterQuote = false;
                } // else a quote inside an unquoted field, which is text
                m_record.push_back(c);
                continue;
            }
            if (m_quoted) {
                ++m_line; // a line break inside a quoted field is part of it
                m_pendingCr = c == '\r';
                m_record.push_back('\n');
                continue;
            }
            emit(m_recordLine, std::string_view(m_record));
            m_record.clear();
            endLine(c);
        }
    }

    template <typename Emit> void finish(Emit emit)
    {
        if (!m_record.empty())
            emit(m_recordLine, std::string_view(m_record));
        m_record.clear();
    }

private:
    static bool isSpecial(char c) { return c == '"' || c == '\r' || c == '\n'; }

    void endLine(char lineBreak)
    {
        m_pendingCr = lineBreak == '\r';
        m_afterQuote = false;
        ++m_line;
        m_recordLine = m_line;
    }

    std::array<bool, 256> m_separator{};
    std::string m_record;
    long m_line = 1;
    long m_recordLine = 1;
    bool m_quoted = false;
    bool m_afterQuote = false;
    bool m_pendingCr = false;
};

// One look at a record: whether it is blank, whether it holds non-ASCII
// bytes, and how many separators of each kind stand outside quotes.
struct RecordFacts {
    bool blank = true;
    bool nonAscii = false;
    int commas = 0;
    int tabs = 0;
};

RecordFacts factsOf(std::string_view record)
{
    RecordFacts facts;
    if (record.find('"') == std::string_view::npos) {
        // No quotes, so every comma and tab separates: one plain pass the
        // compiler can widen, for the common record.
        unsigned char high = 0;
        bool blank = true;
        for (const char c : record) {
            high |= static_cast<unsigned char>(c);
            blank &= c == ' ' || c == '\t' || c == ',';
            facts.commas += c == ',';
            facts.tabs += c == '\t';
        }
        facts.nonAscii = high >= 0x80;
        facts.blank = blank;
        return facts;
    }
    bool quoted = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < record.size(); ++i) {
        const char c = record[i];
        facts.nonAscii |= static_cast<unsigned char>(c) >= 0x80;
        facts.blank &= isSpace(c) || c == ',' || c == '"';
        if (quoted) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == '"' && atFieldStart) {
            quoted = true;
            continue;
        }
        atFieldStart = c == ',' || c == '\t';
        facts.commas += c == ',';
        facts.tabs += c == '\t';
    }
    return facts;
}

// Whether the bytes can start an amount at all (after spaces): a digit, a yen
// sign, a full-width digit or space, in UTF-8 or CP932. Most records are names
// and fail here, before any reading or decoding.
bool mayStartAnAmount(std::string_view bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ' || b == '\t')
            continue;
        return (b >= '0' && b <= '9') || b == 0x5C || b == 0xC2 || b == 0xE3 || b == 0xEF ||
               b == 0x81 || b == 0x82;
    }
    return false;
}

bool readsAsWholeAmount(std::string_view utf8)
{
    const AmountReading reading = readAmountText(utf8, Commas::Grouping);
    return reading.status == AmountReading::Status::Amount ||
           reading.status == AmountReading::Status::TooLarge;
}

std::string decodedRecord(std::string_view bytes, Encoding encoding)
{
    if (encoding != Encoding::Cp932)
        return std::string(bytes);
    Cp932Decoder decoder;
    std::string out;
    std::string tail;
    decoder.decode(bytes, out);
    decoder.finish(tail);
    return out + tail;
}

bool validIn(std::string_view bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Cp932:
        return isValidCp932(bytes);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        // Decoded already; what could not be decoded stands as U+FFFD.
        return bytes.find(kReplacementCharacter) == std::string_view::npos;
    case Encoding::Auto:
    case Encoding::Utf8:
        break;
    }
    return isValidUtf8(bytes);
}

// Records by their number of fields. Wider records than a table ever has are
// counted together: they never make the shape of a file.
class FieldHistogram {
public:
    static constexpr int kWidest = 1024;

    void count(int fields) { ++m_records[std::size_t(std::min(fields, kWidest + 1))]; }

    // The most common number of fields. Ties go to the narrower shape: a file
    // of amounts, some of them grouped and left unquoted, is one amount per
    // line rather than a table whose rows split "1,000" into two cells.
    int mostCommon() const
    {
        int best = 1;
        for (int fields = 1; fields <= kWidest; ++fields) {
            if (m_records[std::size_t(fields)] > m_records[std::size_t(best)])
                best = fields;
        }
        return best;
    }

private:
    std::array<long, kWidest + 2> m_records{};
};

struct LeadingRecord {
    long line = 0;
    std::string bytes;
};

// What the first pass gathers about all of the input.
struct Survey {
    Encoding bomEncoding = Encoding::Auto;
    std::size_t bomLength = 0;
    long records = 0;       // not blank
    long tabRecords = 0;    // with a tab outside quotes
    long utf8Invalid = 0;   // records that are not UTF-8
    long cp932Invalid = 0;  // records that are not CP932
    long nonAsciiUtf8 = 0;  // records with non-ASCII bytes valid as UTF-8
    long nonAsciiCp932 = 0; // the same as CP932
    // Records by their number of fields: by commas (a record that is one whole
    // amount counting as one field, under either encoding) and by tabs.
    FieldHistogram byCommasUtf8;
    FieldHistogram byCommasCp932;
    FieldHistogram byTabs;
    std::vector<LeadingRecord> leading; // the first records, blank ones included
};

std::optional<std::string> inspectBom(std::FILE* input, Survey& survey)
{
    char head[3] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, input);
    if (std::ferror(input))
        return std::string(std::strerror(errno));
    const std::string_view start(head, got);
    if (start.substr(0, 3) == kUtf8Bom) {
        survey.bomEncoding = Encoding::Utf8;
        survey.bomLength = 3;
    } else if (start.substr(0, 2) == kUtf16LeBom) {
        survey.bomEncoding = Encoding::Utf16Le;
        survey.bomLength = 2;
    } else if (start.substr(0, 2) == kUtf16BeBom) {
        survey.bomEncoding = Encoding::Utf16Be;
        survey.bomLength = 2;
    }
    if (!seekTo(input, survey.bomLength))
        return std::string(std::strerror(errno));
    return std::nullopt;
}

Encoding decideEncoding(const Survey& survey, Encoding asked)
{
    if (survey.bomEncoding != Encoding::Auto)
        return survey.bomEncoding; // a byte order mark cannot be wrong
    if (asked != Encoding::Auto)
        return asked;
    if (survey.utf8Invalid == 0)
        return Encoding::Utf8;
    if (survey.cp932Invalid == 0)
        return Encoding::Cp932;
    // Neither throughout: the one more of the non-ASCII lines are in; the
    // lines that are not are bad lines.
    return survey.nonAsciiCp932 > survey.nonAsciiUtf8 ? Encoding::Cp932 : Encoding::Utf8;
}

bool reportProgress(const ReadEvents& events, std::uint64_t done, std::uint64_t total)
{
    return !events.progress || events.progress(done, total);
}

// The first pass. False when cancelled; `error` set when the input could not be read.
bool survey(std::FILE* input, Survey& out, const ReadEvents& events, std::uint64_t total,
            std::string& error)
{
    if (std::optional<std::string> failed = inspectBom(input, out)) {
        error = *failed;
        return true;
    }
    const bool utf16 = out.bomEncoding == Encoding::Utf16Le || out.bomEncoding == Encoding::Utf16Be;
    InputBytes bytes(input, utf16 ? out.bomEncoding : Encoding::Auto);
    RecordSplitter splitter(",\t");
    auto take = [&](long line, std::string_view record) {
        if (out.leading.size() < kLeadingRecords)
            out.leading.push_back({line, std::string(record)});
        const RecordFacts separators = factsOf(record);
        if (separators.blank)
            return;
        ++out.records;
        out.tabRecords += separators.tabs > 0;
        out.byTabs.count(separators.tabs + 1);

        const bool nonAscii = separators.nonAscii;
        const bool utf8 =
            utf16 ? validIn(record, out.bomEncoding) : !nonAscii || isValidUtf8(record);
        const bool cp932 = !utf16 && (!nonAscii || isValidCp932(record));
        out.utf8Invalid += !utf8;
        out.cp932Invalid += !cp932;
        out.nonAsciiUtf8 += nonAscii && utf8;
        out.nonAsciiCp932 += nonAscii && cp932;
        // One amount per line ("12,345" unquoted) has one field, whatever its commas.
        const int byCommas = separators.commas + 1;
        const bool mayBeAmount = byCommas > 1 && mayStartAnAmount(record);
        const bool wholeUtf8 = mayBeAmount && utf8 && readsAsWholeAmount(record);
        const bool wholeCp932 =
            mayBeAmount && cp932 &&
            (nonAscii ? readsAsWholeAmount(decodedRecord(record, Encoding::Cp932)) : wholeUtf8);
        out.byCommasUtf8.count(wholeUtf8 ? 1 : byCommas);
        out.byCommasCp932.count(wholeCp932 ? 1 : byCommas);
    };
    for (;;) {
        const std::string_view chunk = bytes.next(error);
        if (!error.empty())
            return true;
        if (chunk.empty())
            break;
        splitter.feed(chunk, take);
        if (!reportProgress(events, bytes.bytesDone(), total))
            return false;
    }
    splitter.finish(take);
    return true;
}

// The records before the table (titles, the header) and the columns.
struct Layout {
    InputShape shape;
    bool validThroughout = false; // every record is valid in the chosen encoding
    char separator = ',';
    long firstDataLine = 1;           // records starting before it are not rows
    std::map<long, SkipReason> skips; // title and header records by their line
    std::string refusal;
    // The columns handed out with each row: otherColumns, then those of
    // otherTitles (0: not in the file).
    std::vector<int> otherColumns;
};

// What the first pass finds of the table, from the survey and the options.
Layout layOut(const Survey& survey, const ReadOptions& options)
{
    Layout layout;
    InputShape& shape = layout.shape;
    shape.encoding = decideEncoding(survey, options.encoding);
    layout.validThroughout = (shape.encoding == Encoding::Utf8 && survey.utf8Invalid == 0) ||
                             (shape.encoding == Encoding::Cp932 && survey.cp932Invalid == 0);
    shape.byteOrderMark = survey.bomLength > 0;
    shape.recordCount = survey.records;
    shape.tabSeparated = survey.tabRecords > 0 && survey.tabRecords * 2 >= survey.records;
    layout.separator = shape.tabSeparated ? '\t' : ',';
    const FieldHistogram& histogram = shape.tabSeparated                  ? survey.byTabs
                                      : shape.encoding == Encoding::Cp932 ? survey.byCommasCp932
                                                                          : survey.byCommasUtf8;
    shape.fieldCount = histogram.mostCommon();
    shape.oneAmountPerLine = shape.fieldCount == 1;

    // The leading records as the second pass will see them.
    struct Leading {
        long line;
        std::vector<std::string> fields;
        std::string text;
        bool blank;
    };
    std::vector<Leading> leading;
    for (const LeadingRecord& record : survey.leading) {
        std::string text = decodedRecord(record.bytes, shape.encoding);
        std::vector<std::string> fields = splitFields(text, layout.separator);
        const bool blank = isBlankRecord(record.bytes);
        if (!blank && shape.preview.size() < kPreviewRecords)
            shape.preview.push_back(fields);
        leading.push_back({record.line, std::move(fields), std::move(text), blank});
    }

    std::size_t first = 0; // the first leading record past the lines skipped on request
    while (first < leading.size() && leading[first].line <= options.skipLines)
        ++first;
    layout.firstDataLine = std::max<long>(1, options.skipLines + 1);

    auto titleColumn = [&](const std::vector<std::string>& fields) {
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (isAmountTitle(fields[c]))
                return int(c) + 1;
        }
        return 0;
    };

    // The header: the first record (Yes), or the first whose amount cell is a
    // column title (Auto), with the records above it as titles.
    // The search ends at the first record that reads as a row.
    const int defaultAmountColumn = options.amountColumn > 0 ? options.amountColumn
                                    : shape.fieldCount >= 2  ? 2
                                                             : 1;
    auto readsAsRow = [&](const Leading& record) {
        if (shape.oneAmountPerLine && readsAsWholeAmount(record.text))
            return true;
        return defaultAmountColumn <= int(record.fields.size()) &&
               readAmountText(record.fields[defaultAmountColumn - 1], Commas::Grouping).status ==
                   AmountReading::Status::Amount;
    };
    std::optional<std::size_t> header;
    for (std::size_t i = first; options.header != Header::No && i < leading.size(); ++i) {
        if (leading[i].blank)
            continue;
        const std::vector<std::string>& fields = leading[i].fields;
        const bool title = options.amountColumn > 0
                               ? options.amountColumn <= int(fields.size()) &&
                                     isAmountTitle(fields[options.amountColumn - 1])
                               : titleColumn(fields) > 0;
        if (options.header == Header::Yes || title) {
            header = i;
            break;
        }
        if (readsAsRow(leading[i]))
            break;
    }

    if (header) {
        const Leading& record = leading[*header];
        // The header says how wide the table is.
        shape.fieldCount = int(record.fields.size());
        shape.oneAmountPerLine = shape.fieldCount == 1;
        shape.headerLine = record.line;
        shape.headerCells = record.fields;
        layout.skips[record.line] = SkipReason::Header;
        for (std::size_t i = first; i < *header; ++i) {
            if (!leading[i].blank)
                layout.skips[leading[i].line] = SkipReason::Title;
        }
        layout.firstDataLine = record.line + 1;
    } else if (options.header == Header::Auto) {
        // No header: records above the first one of the file's shape, with
        // fewer fields than it (a title, a date), are titles. A record with
        // more fields is a row gone wrong, never a title.
        for (std::size_t i = first; i < leading.size(); ++i) {
            if (leading[i].blank)
                continue;
            const int fields = int(leading[i].fields.size());
            if (fields >= shape.fieldCount || readsAsRow(leading[i]))
                break;
            layout.skips[leading[i].line] = SkipReason::Title;
            layout.firstDataLine = leading[i].line + 1;
        }
    }

    // The columns: as asked, else from the header's titles, else the default.
    const int headerAmount = header ? titleColumn(shape.headerCells) : 0;
    shape.amountColumn = options.amountColumn > 0 ? options.amountColumn
                         : headerAmount > 0       ? headerAmount
                         : shape.fieldCount >= 2  ? 2
                                                  : 1;
    shape.columnsFromHeader = options.amountColumn > 0 || headerAmount > 0;
    if (!options.nameColumns.empty()) {
        shape.nameColumns = options.nameColumns;
    } else if (!shape.oneAmountPerLine) {
        int named = 0;
        for (std::size_t c = 0; header && c < shape.headerCells.size(); ++c) {
            if (int(c) + 1 != shape.amountColumn && isNameTitle(shape.headerCells[c])) {
                named = int(c) + 1;
                break;
            }
        }
        if (named == 0)
            named = shape.amountColumn != 1 ? 1 : 2;
        if (named <= shape.fieldCount)
            shape.nameColumns = {named};
    }
    if (std::find(shape.nameColumns.begin(), shape.nameColumns.end(), shape.amountColumn) !=
        shape.nameColumns.end())
        layout.refusal = "the amount column " + std::to_string(shape.amountColumn) +
                         " cannot also be a name column";
    for (int column : options.otherColumns) {
        if (column == shape.amountColumn ||
            std::find(shape.nameColumns.begin(), shape.nameColumns.end(), column) !=
                shape.nameColumns.end())
            layout.refusal = "column " + std::to_string(column) +
                             " cannot be both the names' or the amount's and another";
    }
    layout.otherColumns = options.otherColumns;
    for (const std::string& title : options.otherTitles) {
        int found = 0;
        for (std::size_t c = 0; header && found == 0 && c < shape.headerCells.size(); ++c) {
            const int column = int(c) + 1;
            const bool taken = column == shape.amountColumn ||
                               std::find(shape.nameColumns.begin(), shape.nameColumns.end(),
                                         column) != shape.nameColumns.end();
            if (!taken && trimmed(shape.headerCells[c]) == title)
                found = column;
        }
        layout.otherColumns.push_back(found);
    }
    return layout;
}

bool isDigits(std::string_view text, std::size_t min, std::size_t max)
{
    return text.size() >= min && text.size() <= max &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Judges one record of the table; a row, a skip or a bad line.
class RowReader {
public:
    RowReader(const Layout& layout, const ReadOptions& options, const ReadEvents& events)
        : m_layout(layout), m_options(options), m_events(events)
    {
    }

    void take(long line, std::string_view bytes)
    {
        if (isBlankRecord(bytes))
            return;
        const InputShape& shape = m_layout.shape;
        std::string_view text = bytes;
        if (shape.encoding == Encoding::Cp932) {
            m_decoded = decodedRecord(bytes, shape.encoding);
            text = m_decoded;
        }
        if (const auto skip = m_layout.skips.find(line); skip != m_layout.skips.end()) {
            skipped(skip->second, line, text);
            return;
        }
        if (line <= m_options.skipLines)
            return; // passed over on request
        if (line < m_layout.firstDataLine) {
            skipped(SkipReason::Title, line, text);
            return;
        }
        if (!m_layout.validThroughout && !validIn(bytes, shape.encoding)) {
            bad(line, text,
                std::string("文字コードが ") + encodingName(shape.encoding) +
                    " として読めない行 (ファイルのほかの行は " + encodingName(shape.encoding) +
                    ")");
            return;
        }
        PayrollRow& row = m_row;
        row.names.clear();
        row.others.clear();
        row.line = line;
        row.record = text;
        if (shape.oneAmountPerLine) {
            if (const std::optional<Amount> amount = readPlainAmount(text)) {
                // Nothing to split or trim: the common line of a long list.
                row.amountText = text;
                emit(row, *amount);
                return;
            }
        }
        splitFieldsInto(text, m_layout.separator, m_fields);
        const std::vector<std::string>& fields = m_fields;
        if (shape.oneAmountPerLine) {
            // One amount per line: a single field, or the whole line when its
            // commas group thousands ("12,345" left unquoted).
            row.amountText = fields.size() == 1 ? std::string_view(fields[0]) : text;
            if (fields.size() > 1 && !readsAsWholeAmount(text)) {
                bad(line, text, "金額として読めない行");
                return;
            }
            readAmount(row, text);
            return;
        }

        const int nameColumn = shape.nameColumns.empty() ? 1 : shape.nameColumns.front();
        if (nameColumn <= int(fields.size()) && mayBeTotalRowName(fields[nameColumn - 1]) &&
            isTotalRowName(fields[nameColumn - 1])) {
            if (m_options.skipTotalRows)
                skipped(SkipReason::TotalRow, line, text);
            else
                bad(line, text,
                    "合計の行 (--skip-total-rows で合計・小計・総計の行を読み飛ばせます)");
            return;
        }
        if (int(fields.size()) > shape.fieldCount) {
            const bool extraBlank =
                std::all_of(fields.begin() + shape.fieldCount, fields.end(),
                            [](const std::string& f) { return trimmed(f).empty(); });
            if (!extraBlank) {
                bad(line, text,
                    "ほかの行より列が多い行 (" + std::to_string(fields.size()) +
                        " 列、ほかの行は " + std::to_string(shape.fieldCount) +
                        " 列)。桁区切りのある金額は \"1,000\" のように引用符で囲みます");
                return;
            }
        }
        if (shape.amountColumn > int(fields.size())) {
            bad(line, text, "金額の列がない行");
            return;
        }
        const std::string& amountCell = fields[shape.amountColumn - 1];
        // Without a header to say what the columns are, "1,000" left unquoted
        // could be a name of 1 and 000 yen, or 1 and a column of 000, or one
        // amount: none of them is taken.
        if (shape.headerLine == 0 && readsAsWholeAmount(text)) {
            bad(line, text,
                "一つの金額とも名前と金額とも読める行。金額は \"1,000\" のように引用符で囲むか、"
                "見出し行 (氏名,支給額) を付けてください");
            return;
        }
        if (shape.headerLine == 0 && shape.amountColumn < int(fields.size()) &&
            isDigits(trimmed(amountCell), 1, 3) &&
            isDigits(trimmed(fields[shape.amountColumn]), 3, 3)) {
            bad(line, text,
                "桁区切りのカンマで金額が列に分かれて見える行。\"1,000\" のように引用符で囲むか、"
                "列の番号を確かめてください");
            return;
        }
        for (int column : shape.nameColumns)
            row.names.push_back(column <= int(fields.size()) ? fields[column - 1] : std::string());
        row.others.clear();
        for (int column : m_layout.otherColumns)
            row.others.push_back(column > 0 && column <= int(fields.size()) ? fields[column - 1]
                                                                            : std::string());
        row.amountText = amountCell;
        readAmount(row, text);
    }

    bool cancelled = false;

private:
    void emit(PayrollRow& row, Amount amount)
    {
        row.amount = amount;
        if (m_events.row)
            m_events.row(row);
    }

    void readAmount(PayrollRow& row, std::string_view text)
    {
        if (const std::optional<Amount> amount = readPlainAmount(row.amountText)) {
            emit(row, *amount);
            return;
        }
        const AmountReading reading = readAmountText(row.amountText, Commas::Grouping);
        switch (reading.status) {
        case AmountReading::Status::Amount:
            emit(row, reading.amount);
            return;
        case AmountReading::Status::TooLarge:
            bad(row.line, text, "99,999,999 円を超える金額");
            return;
        case AmountReading::Status::Empty:
            bad(row.line, text, "金額が空の行");
            return;
        case AmountReading::Status::Unreadable:
            bad(row.line, text, "金額として読めない行");
            return;
        }
    }

    void bad(long line, std::string_view text, std::string reason)
    {
        if (m_events.badLine)
            m_events.badLine(ReadProblem{line, std::string(text), std::move(reason)});
    }

    void skipped(SkipReason why, long line, std::string_view text)
    {
        if (m_events.skipped)
            m_events.skipped(why, ReadProblem{line, std::string(text), {}});
    }

    const Layout& m_layout;
    const ReadOptions& m_options;
    const ReadEvents& m_events;
    // Reused from row to row.
    std::string m_decoded;
    std::vector<std::string> m_fields;
    PayrollRow m_row;
};

ReadResult read(std::FILE* input, const ReadOptions& options, const ReadEvents& events, bool rows)
{
    ReadResult result;
    const std::uint64_t total = inputSize(input);
    const std::uint64_t passes = rows ? 2 : 1;
    Survey surveyed;
    std::string error;
    if (!survey(input, surveyed, events, total * passes, error)) {
        result.status = ReadStatus::Cancelled;
        return result;
    }
    if (!error.empty()) {
        result.status = ReadStatus::Unreadable;
        result.error = error;
        return result;
    }
    const Layout layout = layOut(surveyed, options);
    result.shape = layout.shape;
    result.shape.byteCount = total;
    if (!layout.refusal.empty()) {
        result.status = ReadStatus::Refused;
        result.error = layout.refusal;
        return result;
    }
    if (!rows)
        return result;

    if (!seekTo(input, surveyed.bomLength)) {
        result.status = ReadStatus::Unreadable;
        result.error = std::strerror(errno);
        return result;
    }
    const bool utf16 =
        surveyed.bomEncoding == Encoding::Utf16Le || surveyed.bomEncoding == Encoding::Utf16Be;
    InputBytes bytes(input, utf16 ? surveyed.bomEncoding : Encoding::Auto);
    const char separators[2] = {layout.separator, '\0'};
    RecordSplitter splitter(std::string_view(separators, 1));
    RowReader reader(layout, options, events);
    auto take = [&](long line, std::string_view record) { reader.take(line, record); };
    for (;;) {
        const std::string_view chunk = bytes.next(error);
        if (!error.empty()) {
            result.status = ReadStatus::Unreadable;
            result.error = error;
            return result;
        }
        if (chunk.empty())
            break;
        splitter.feed(chunk, take);
        if (!reportProgress(events, total + bytes.bytesDone(), total * passes)) {
            result.status = ReadStatus::Cancelled;
            return result;
        }
    }
    splitter.finish(take);
    return result;
}

} // namespace

const char* encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Cp932:
        return "CP932";
    case Encoding::Utf16Le:
        return "UTF-16LE";
    case Encoding::Utf16Be:
        return "UTF-16BE";
    case Encoding::Auto:
        break;
    }
    return "auto";
}

bool isAmountTitle(std::string_view cell)
{
    const std::string key = titleKey(cell);
    return std::find(kAmountTitles.begin(), kAmountTitles.end(), key) != kAmountTitles.end();
}

ReadResult readPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events)
{
    return read(input, options, events, true);
}

ReadResult inspectPayroll(std::FILE* input, const ReadOptions& options, const ReadEvents& events)
{
    return read(input, options, events, false);
}

} // namespace tallivo::batch
