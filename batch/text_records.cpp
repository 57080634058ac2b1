#include "batch/text_records.h"

#include "batch/csv.h"
#include "batch/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tallivo::batch {
namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool isBlankRecord(std::string_view record)
{
    for (char c : record) {
        if (!isSpace(c) && c != ',' && c != '"')
            return false;
    }
    return true;
}

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
}

// Reads a source from its start, past a byte order mark (found in the first
// bytes), handing out UTF-8 for UTF-16 input and the bytes as they are
// otherwise.
class InputBytes {
public:
    explicit InputBytes(ByteSource& source) : m_source(source) {}

    // An empty chunk at the end; `error` set when the system could not read.
    std::string_view next(std::string& error)
    {
        for (;;) {
            std::string_view chunk = m_source.next(error);
            if (chunk.empty()) {
                if (isUtf16(m_bom) && !m_pending.empty()) {
                    m_pending.clear();
                    m_decoded = std::string(kReplacementCharacter); // a cut code unit
                    return m_decoded;
                }
                return {};
            }
            m_done += chunk.size();
            if (m_first) {
                m_first = false;
                findBom(chunk);
                chunk.remove_prefix(m_bomLength);
                if (chunk.empty())
                    continue;
            }
            return isUtf16(m_bom) ? decodeUtf16(chunk) : chunk;
        }
    }

    std::uint64_t bytesDone() const { return m_done; }
    // Known once the first bytes are read.
    Encoding bomEncoding() const { return m_bom; }
    bool hasBom() const { return m_bomLength > 0; }

private:
    void findBom(std::string_view start)
    {
        if (start.substr(0, 3) == kUtf8Bom) {
            m_bom = Encoding::Utf8;
            m_bomLength = 3;
        } else if (start.substr(0, 2) == kUtf16LeBom) {
            m_bom = Encoding::Utf16Le;
            m_bomLength = 2;
        } else if (start.substr(0, 2) == kUtf16BeBom) {
            m_bom = Encoding::Utf16Be;
            m_bomLength = 2;
        }
    }

    std::string_view decodeUtf16(std::string_view chunk)
    {
        m_decoded.clear();
        m_pending.append(chunk);
        const bool little = m_bom == Encoding::Utf16Le;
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

    ByteSource& m_source;
    bool m_first = true;
    Encoding m_bom = Encoding::Auto;
    std::size_t m_bomLength = 0;
    std::string m_pending;
    std::string m_decoded;
    std::uint64_t m_done = 0;
};

// Cuts the input into records: a line, or several when a quoted field holds
// line breaks. Lines end in LF, CRLF or CR, and are numbered from 1. A quote
// opens a quoted field only at the start of a field; `separators` are the
// bytes after which a field starts. Separators, quotes and line breaks are
// ASCII and never part of a UTF-8 or CP932 character, so bytes serve as well
// as characters. Each record is handed out with what the look at its bytes
// saw: no quote and no `separators.front()` (one field), no quote, or quotes,
// and where its bytes are in the input as fed.
enum class RecordForm { OneField, Plain, Quoted };

class RecordSplitter {
public:
    explicit RecordSplitter(std::string_view separators)
    {
        for (char c : separators)
            m_separator[static_cast<unsigned char>(c)] = true;
        for (char c : {'"', '\r', '\n'})
            m_class[static_cast<unsigned char>(c)] = kBreak;
        m_class[static_cast<unsigned char>(separators.front())] = kCut;
    }

    template <typename Emit> void feed(std::string_view bytes, Emit emit)
    {
        std::size_t i = 0;
        const std::size_t n = bytes.size();
        const std::uint64_t base = m_fed;
        m_fed += n;
        while (i < n) {
            if (m_pendingCr) {
                m_pendingCr = false;
                if (bytes[i] == '\n') {
                    ++i; // the LF of a CRLF, counted with its CR
                    if (!m_quoted)
                        m_recordStart = base + i;
                    continue;
                }
            }
            // The run up to the next quote or line break is taken as it is.
            std::size_t end = i;
            bool cut = false;
            for (;;) {
                while (end < n && classOf(bytes[end]) == kPlain)
                    ++end;
                if (end == n || classOf(bytes[end]) != kCut)
                    break;
                cut = true;
                ++end;
            }
            if (end > i) {
                if (!m_quoted && m_record.empty() && end < n && bytes[end] != '"') {
                    // A whole record within the chunk, unquoted: no copy.
                    emit(m_recordLine, bytes.substr(i, end - i),
                         cut ? RecordForm::Plain : RecordForm::OneField,
                         ByteRange{base + i, base + end});
                    endLine(bytes[end], base + end);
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
                m_recordQuoted = true;
                continue;
            }
            if (m_quoted) {
                ++m_line; // a line break inside a quoted field is part of it
                m_pendingCr = c == '\r';
                m_record.push_back('\n');
                continue;
            }
            emit(m_recordLine, std::string_view(m_record), form(),
                 ByteRange{m_recordStart, base + i - 1});
            m_record.clear();
            m_recordQuoted = false;
            endLine(c, base + i - 1);
        }
    }

    template <typename Emit> void finish(Emit emit)
    {
        if (!m_record.empty())
            emit(m_recordLine, std::string_view(m_record), form(), ByteRange{m_recordStart, m_fed});
        m_record.clear();
        m_recordQuoted = false;
    }

private:
    // What a byte is to the look at a run: text, the first separator, or a
    // quote or line break that ends the run.
    static constexpr std::uint8_t kPlain = 0;
    static constexpr std::uint8_t kCut = 1;
    static constexpr std::uint8_t kBreak = 2;

    std::uint8_t classOf(char c) const { return m_class[static_cast<unsigned char>(c)]; }

    RecordForm form() const { return m_recordQuoted ? RecordForm::Quoted : RecordForm::Plain; }

    void endLine(char lineBreak, std::uint64_t at)
    {
        m_recordStart = at + 1;
        m_pendingCr = lineBreak == '\r';
        m_afterQuote = false;
        ++m_line;
        m_recordLine = m_line;
    }

    std::array<bool, 256> m_separator{};
    std::array<std::uint8_t, 256> m_class{};
    std::string m_record;
    bool m_recordQuoted = false; // m_record holds a quote
    long m_line = 1;
    long m_recordLine = 1;
    bool m_quoted = false;
    bool m_afterQuote = false;
    bool m_pendingCr = false;
    std::uint64_t m_fed = 0;         // bytes fed so far
    std::uint64_t m_recordStart = 0; // where the record being cut starts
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

// The record's text in UTF-8 into `out`; CP932 is decoded, other bytes are
// UTF-8 already (UTF-16 was decoded as it was read).
std::string_view decodedInto(std::string_view bytes, Encoding encoding, std::string& out)
{
    if (encoding != Encoding::Cp932)
        return bytes;
    Cp932Decoder decoder;
    decoder.decode(bytes, out);
    std::string tail;
    decoder.finish(tail);
    out += tail;
    return out;
}

// The fields of a record without quotes: the runs between the separators.
void splitPlain(std::string_view record, char separator, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (;;) {
        const void* at = std::memchr(record.data(), separator, record.size());
        if (!at) {
            fields.push_back(record);
            return;
        }
        const std::size_t cut = std::size_t(static_cast<const char*>(at) - record.data());
        fields.emplace_back(record.data(), cut);
        record.remove_prefix(cut + 1);
    }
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

// All of the input through the splitter, a chunk at a time.
template <typename Take>
ReadStatus feedAll(InputBytes& bytes, RecordSplitter& splitter, Take& take,
                   const PassProgress& progress, std::string& error)
{
    for (;;) {
        const std::string_view chunk = bytes.next(error);
        if (!error.empty())
            return ReadStatus::Unreadable;
        if (chunk.empty())
            break;
        splitter.feed(chunk, take);
        if (progress && !progress(bytes.bytesDone()))
            return ReadStatus::Cancelled;
    }
    splitter.finish(take);
    return ReadStatus::Done;
}

struct LeadingBytes {
    long line = 0;
    std::string bytes;
};

// What the first pass gathers about all of the input.
struct Survey {
    Encoding bomEncoding = Encoding::Auto;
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
    std::vector<LeadingBytes> leading; // the first records that are not blank
};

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

} // namespace

TextRecords::TextRecords(ByteSource& bytes, Encoding asked) : m_bytes(bytes), m_asked(asked) {}

std::uint64_t TextRecords::passSize()
{
    if (!m_sized) {
        m_size = m_bytes.size();
        m_sized = true;
    }
    return m_size;
}

ReadStatus TextRecords::survey(SourceSurvey& out, const PassProgress& progress, std::string& error)
{
    passSize();
    if (!m_bytes.rewind(error))
        return ReadStatus::Unreadable;
    Survey survey;
    InputBytes bytes(m_bytes);
    RecordSplitter splitter(",\t");
    std::string decoded;
    auto take = [&](long line, std::string_view record, RecordForm, ByteRange) {
        const RecordFacts separators = factsOf(record);
        if (separators.blank)
            return;
        if (survey.leading.size() < kLeadingRecords)
            survey.leading.push_back({line, std::string(record)});
        ++survey.records;
        survey.tabRecords += separators.tabs > 0;
        survey.byTabs.count(separators.tabs + 1);

        // Known from the first bytes on.
        const bool utf16 = isUtf16(bytes.bomEncoding());
        const bool nonAscii = separators.nonAscii;
        const bool utf8 =
            utf16 ? validIn(record, bytes.bomEncoding()) : !nonAscii || isValidUtf8(record);
        const bool cp932 = !utf16 && (!nonAscii || isValidCp932(record));
        survey.utf8Invalid += !utf8;
        survey.cp932Invalid += !cp932;
        survey.nonAsciiUtf8 += nonAscii && utf8;
        survey.nonAsciiCp932 += nonAscii && cp932;
        // One amount per line ("12,345" unquoted) has one field, whatever its commas.
        const int byCommas = separators.commas + 1;
        const bool mayBeAmount = byCommas > 1 && mayStartAnAmount(record);
        const bool wholeUtf8 = mayBeAmount && utf8 && readsAsWholeAmount(record);
        const bool wholeCp932 =
            mayBeAmount && cp932 &&
            (nonAscii ? readsAsWholeAmount(decodedInto(record, Encoding::Cp932, decoded))
                      : wholeUtf8);
        survey.byCommasUtf8.count(wholeUtf8 ? 1 : byCommas);
        survey.byCommasCp932.count(wholeCp932 ? 1 : byCommas);
    };
    if (const ReadStatus status = feedAll(bytes, splitter, take, progress, error);
        status != ReadStatus::Done)
        return status;
    survey.bomEncoding = bytes.bomEncoding();

    m_encoding = decideEncoding(survey, m_asked);
    m_byteOrderMark = bytes.hasBom();
    m_validThroughout = (m_encoding == Encoding::Utf8 && survey.utf8Invalid == 0) ||
                        (m_encoding == Encoding::Cp932 && survey.cp932Invalid == 0);
    const bool tabs = survey.tabRecords > 0 && survey.tabRecords * 2 >= survey.records;
    m_separator = tabs ? '\t' : ',';
    const FieldHistogram& histogram = tabs                            ? survey.byTabs
                                      : m_encoding == Encoding::Cp932 ? survey.byCommasCp932
                                                                      : survey.byCommasUtf8;
    out.fieldCount = histogram.mostCommon();
    out.records = survey.records;
    out.cellsMaySplitAmounts = true;
    out.leading.clear();
    std::string buffer;
    std::vector<std::string_view> cells;
    for (const LeadingBytes& record : survey.leading) {
        const std::string_view text = decodedInto(record.bytes, m_encoding, decoded);
        splitFieldViews(text, m_separator, buffer, cells);
        out.leading.push_back(
            {record.line, std::vector<std::string>(cells.begin(), cells.end()), std::string(text)});
    }
    return ReadStatus::Done;
}

void TextRecords::describe(InputShape& shape) const
{
    shape.encoding = m_encoding;
    shape.byteOrderMark = m_byteOrderMark;
    shape.tabSeparated = m_separator == '\t';
    shape.byteCount = m_size;
}

ReadStatus TextRecords::records(RecordSink& sink, const PassProgress& progress, std::string& error)
{
    if (!m_bytes.rewind(error))
        return ReadStatus::Unreadable;
    InputBytes input(m_bytes);
    const char separators[2] = {m_separator, '\0'};
    RecordSplitter splitter(std::string_view(separators, 1));
    const std::string problem = std::string("文字コードが ") + encodingName(m_encoding) +
                                " として読めない行 (ファイルのほかの行は " +
                                encodingName(m_encoding) + ")";
    // Reused from record to record.
    std::string decoded;
    std::string buffer;
    std::vector<std::string_view> cells;
    auto take = [&](long line, std::string_view bytes, RecordForm form, ByteRange place) {
        if (isBlankRecord(bytes))
            return;
        Record record;
        record.line = line;
        record.bytes = place;
        record.text =
            m_encoding == Encoding::Cp932 ? decodedInto(bytes, m_encoding, decoded) : bytes;
        if (!m_validThroughout && !validIn(bytes, m_encoding))
            record.problem = problem;
        if (form == RecordForm::OneField && m_encoding != Encoding::Cp932) {
            record.cells = {&record.text, 1}; // the one cell is the record
        } else {
            if (form == RecordForm::Quoted)
                splitFieldViews(record.text, m_separator, buffer, cells);
            else
                splitPlain(record.text, m_separator, cells);
            record.cells = cells;
        }
        sink.take(record);
    };
    return feedAll(input, splitter, take, progress, error);
}

std::string TextRecords::placeOf(long line, int) const
{
    return ":" + std::to_string(line);
}

} // namespace tallivo::batch
