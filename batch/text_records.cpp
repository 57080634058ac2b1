#include "batch/text_records.h"

#include "batch/csv.h"
#include "batch/text_encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// All of the input at once (a paste, a mapped file) is cut into records in
// place, with no copy but for a record that holds a quote, and each plain
// record's facts are gathered in the same look at its bytes.

// What one look at a run of bytes saw, from its start to the first quote or
// line break: how many commas and tabs, whether all of it is blank (spaces,
// tabs and commas) and whether a byte is not ASCII.
struct RunFacts {
    std::size_t end = 0; // the quote or line break, or the end of the input
    // The first byte that cuts fields (WholeRecords' cutter), when there is one.
    std::size_t firstCut = SIZE_MAX;
    int commas = 0;
    int tabs = 0;
    bool blank = true;
    bool nonAscii = false;
};

// Sixty-four bytes as bits: those that end a run (a quote or a line break),
// the separators, the blanks and the bytes that are not ASCII. Records are
// short, so one look at a block serves a few of them.
struct ByteBlock {
    std::size_t at = 0;
    std::uint64_t present = 0; // the bytes the input has (fewer at its end)
    std::uint64_t stops = 0;
    std::uint64_t commas = 0;
    std::uint64_t tabs = 0;
    std::uint64_t blanks = 0;
    std::uint64_t high = 0;

    void load(std::string_view bytes, std::size_t from)
    {
        at = from;
        const std::size_t available = std::min<std::size_t>(64, bytes.size() - from);
        const char* p = bytes.data() + from;
        alignas(16) char padded[64];
        if (available < 64) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, p, available);
            p = padded;
        }
        present = available == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << available) - 1;
        stops = commas = tabs = blanks = high = 0;
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i comma = _mm_set1_epi8(',');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i space = _mm_set1_epi8(' ');
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            const __m128i isComma = _mm_cmpeq_epi8(v, comma);
            const __m128i isTab = _mm_cmpeq_epi8(v, tab);
            const auto bits = [part](__m128i m) {
                return std::uint64_t(std::uint16_t(_mm_movemask_epi8(m))) << (16 * part);
            };
            stops |=
                bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                                  _mm_cmpeq_epi8(v, lf)));
            commas |= bits(isComma);
            tabs |= bits(isTab);
            blanks |= bits(_mm_or_si128(_mm_or_si128(isComma, isTab), _mm_cmpeq_epi8(v, space)));
            high |= bits(v);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const char c = p[i];
            const std::uint64_t bit = std::uint64_t(1) << i;
            stops |= c == '"' || c == '\r' || c == '\n' ? bit : 0;
            commas |= c == ',' ? bit : 0;
            tabs |= c == '\t' ? bit : 0;
            blanks |= c == ',' || c == '\t' || c == ' ' ? bit : 0;
            high |= static_cast<unsigned char>(c) >= 0x80 ? bit : 0;
        }
#endif
        stops &= present;
    }
};

// Few of a record's bytes are separators: counted one by one, as the
// processor need not have a population count.
int countBits(std::uint64_t bits)
{
    int count = 0;
    for (; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}

// Cuts all of an input into records exactly as RecordSplitter cuts it in
// chunks: a record without a quote is a view of its line; one with a quote
// is put together as the splitter puts it (its quoted line breaks as \n).
class WholeRecords {
public:
    struct Cut {
        long line = 0;
        std::string_view bytes;
        RecordForm form = RecordForm::Plain;
        RunFacts facts;  // its end aside
        ByteRange place; // in the input, without the line break
    };

    // `separators`: the bytes after which a field starts (a quote there opens
    // a quoted field); the first is the one that cuts fields.
    WholeRecords(std::string_view bytes, std::string_view separators) : m_bytes(bytes)
    {
        for (char c : separators)
            m_separator[static_cast<unsigned char>(c)] = true;
        m_cutter = separators.front();
    }

    std::size_t at() const { return m_at; }

    // False at the end of the input.
    bool next(Cut& cut)
    {
        const std::size_t n = m_bytes.size();
        if (m_at >= n)
            return false;
        cut.line = m_line;
        const RunFacts facts = runFrom(m_at);
        if (facts.end < n && m_bytes[facts.end] == '"')
            return quoted(cut);
        cut.bytes = m_bytes.substr(m_at, facts.end - m_at);
        cut.place = {m_at, facts.end};
        cut.facts = facts;
        const int cuts = m_cutter == '\t' ? facts.tabs : facts.commas;
        cut.form = cuts > 0 ? RecordForm::Plain : RecordForm::OneField;
        m_at = facts.end;
        if (m_at == n)
            return !cut.bytes.empty(); // the last line, without a line break
        endLine();
        return true;
    }

private:
    // The run from `at` to the next quote or line break, or the end.
    RunFacts runFrom(std::size_t at)
    {
        RunFacts facts;
        const std::size_t n = m_bytes.size();
        for (;;) {
            if (at < m_block.at || at >= m_block.at + 64 || !m_loaded) {
                m_block.load(m_bytes, at);
                m_loaded = true;
            }
            const unsigned offset = unsigned(at - m_block.at);
            const std::uint64_t from = ~std::uint64_t(0) << offset;
            const std::uint64_t stops = m_block.stops & from;
            const std::uint64_t range =
                from & m_block.present & (stops ? (stops & (0 - stops)) - 1 : ~std::uint64_t(0));
            const std::uint64_t commas = m_block.commas & range;
            const std::uint64_t tabs = m_block.tabs & range;
            if (const std::uint64_t cuts = m_cutter == '\t' ? tabs : commas;
                cuts != 0 && facts.firstCut == SIZE_MAX)
                facts.firstCut = m_block.at + std::size_t(std::countr_zero(cuts));
            facts.commas += countBits(commas);
            facts.tabs += countBits(tabs);
            facts.blank &= (range & ~m_block.blanks) == 0;
            facts.nonAscii |= (m_block.high & range) != 0;
            if (stops) {
                facts.end = m_block.at + std::size_t(std::countr_zero(stops));
                return facts;
            }
            if (m_block.present != ~std::uint64_t(0)) {
                facts.end = n;
                return facts;
            }
            at = m_block.at + 64;
            if (at >= n) {
                facts.end = n;
                return facts;
            }
        }
    }

    // Past a line break outside quotes, a CRLF as one.
    void endLine()
    {
        const char lineBreak = m_bytes[m_at++];
        if (lineBreak == '\r' && m_at < m_bytes.size() && m_bytes[m_at] == '\n')
            ++m_at;
        ++m_line;
    }

    // A record that holds a quote, by the splitter's rules from its start:
    // still a view of its bytes unless a quoted field holds a line break,
    // which the record holds as \n.
    bool quoted(Cut& cut)
    {
        const std::size_t n = m_bytes.size();
        const std::size_t start = m_at;
        // The facts factsOf() finds, gathered on the way: separators count
        // outside quotes (where factsOf() and the cut agree that a quote
        // opens and closes), and quotes are blank.
        RunFacts facts;
        bool copying = false;
        bool empty = true;
        char last = 0; // the record's last byte so far
        bool inQuotes = false;
        bool afterQuote = false;
        bool ended = false;
        while (m_at < n) {
            const char c = m_bytes[m_at];
            if (c != '"' && c != '\r' && c != '\n') {
                const RunFacts run = runFrom(m_at);
                const std::size_t end = run.end;
                if (!inQuotes) {
                    facts.commas += run.commas;
                    facts.tabs += run.tabs;
                }
                facts.blank &= run.blank;
                facts.nonAscii |= run.nonAscii;
                if (copying)
                    m_record.append(m_bytes.substr(m_at, end - m_at));
                last = m_bytes[end - 1];
                empty = false;
                afterQuote = false;
                m_at = end;
                continue;
            }
            if (c == '"') {
                ++m_at;
                if (inQuotes) {
                    inQuotes = false;
                    afterQuote = true; // a second quote at once is a doubled one
                } else if (afterQuote || empty || m_separator[static_cast<unsigned char>(last)]) {
                    inQuotes = true;
                    afterQuote = false;
                } // else a quote inside an unquoted field, which is text
                if (copying)
                    m_record.push_back(c);
                last = c;
                empty = false;
                continue;
            }
            if (inQuotes) {
                // A line break inside a quoted field is part of it.
                if (!copying) {
                    m_record.assign(m_bytes.substr(start, m_at - start));
                    copying = true;
                }
                ++m_at;
                if (c == '\r' && m_at < n && m_bytes[m_at] == '\n')
                    ++m_at;
                ++m_line;
                m_record.push_back('\n');
                facts.blank = false;
                last = '\n';
                empty = false;
                continue;
            }
            cut.bytes = copying ? std::string_view(m_record) : m_bytes.substr(start, m_at - start);
            cut.place = {start, m_at};
            endLine();
            ended = true;
            break;
        }
        if (!ended) {
            cut.bytes = copying ? std::string_view(m_record) : m_bytes.substr(start, m_at - start);
            cut.place = {start, m_at};
        }
        cut.form = RecordForm::Quoted;
        cut.facts = facts;
        return ended || !cut.bytes.empty();
    }

    std::string_view m_bytes;
    std::array<bool, 256> m_separator{};
    char m_cutter = ',';
    std::size_t m_at = 0;
    long m_line = 1;
    std::string m_record;
    ByteBlock m_block;
    bool m_loaded = false;
};

// How often a pass over whole bytes tells its progress and lets go of the
// bytes behind it.
constexpr std::size_t kProgressStep = std::size_t(1) << 20;

// A pass over whole bytes, a mebibyte at a time: it tells its progress and
// lets go of the bytes behind it.
class WholePass {
public:
    WholePass(ByteSource& source, bool byteOrderMark, const PassProgress& progress)
        : m_source(source), m_skipped(byteOrderMark ? kUtf8Bom.size() : 0), m_progress(progress)
    {
    }

    // False when the progress cancels; `at` is where the pass is.
    bool step(std::size_t at)
    {
        if (at - m_told < kProgressStep)
            return true;
        m_told = at;
        m_source.release(at + m_skipped);
        return !m_progress || m_progress(at + m_skipped);
    }

private:
    ByteSource& m_source;
    std::size_t m_skipped;
    const PassProgress& m_progress;
    std::size_t m_told = 0;
};

bool isUtf16Asked(Encoding encoding)
{
    return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
}

// The survey of a source read in pieces: every record's validity counted in
// both encodings.
ReadStatus surveyInPieces(ByteSource& source, Survey& survey, const PassProgress& progress,
                          std::string& error)
{
    InputBytes bytes(source);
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
    return ReadStatus::Done;
}

// Whether the bytes before `upTo` are all valid in `encoding` (UTF-8 or
// CP932), and whether any holds a tab: in slices that end at a line break
// (never inside a character of either), each let go once it is looked at.
struct WholeLook {
    bool valid = true;
    bool tab = false;
};

WholeLook lookAtAll(ByteSource& source, std::string_view all, std::size_t upTo, Encoding encoding,
                    bool byteOrderMark, bool findTab)
{
    WholeLook look;
    for (std::size_t at = 0; at < upTo;) {
        std::size_t end = std::min(upTo, at + kProgressStep);
        if (end < upTo) {
            const std::size_t lineBreak = all.substr(at, end - at).find_last_of("\r\n");
            end = lineBreak == std::string_view::npos ? upTo : at + lineBreak + 1;
        }
        const std::string_view slice = all.substr(at, end - at);
        if (!(encoding == Encoding::Cp932 ? isValidCp932(slice) : isValidUtf8(slice))) {
            look.valid = false;
            return look;
        }
        look.tab |= findTab && slice.find('\t') != std::string_view::npos;
        at = end;
        source.release(at + (byteOrderMark ? kUtf8Bom.size() : 0));
    }
    return look;
}

// The survey in one look at whole bytes. The encoding is checked record by
// record only as far as it must be: UTF-8 while every record is UTF-8, and
// once one is not, CP932 (the records before it were UTF-8, so they are
// checked for CP932 at the end, in one run over their bytes: records are cut
// at line breaks, which are no part of a character of either, so the bytes of
// all of them are valid exactly when each one is). When neither holds
// throughout, nothing is decided here: the caller counts every record's
// validity in both, as the survey in pieces does.
// `knownUtf8`: whether all of it is UTF-8, when a look before found out.
std::optional<ReadStatus> surveyWhole(ByteSource& source, std::string_view all, Encoding fixed,
                                      bool byteOrderMark, std::optional<bool> knownUtf8,
                                      std::uint64_t passSize, Survey& survey,
                                      const PassProgress& progress)
{
    bool utf8 = fixed != Encoding::Cp932;
    bool checkingCp932 = fixed == Encoding::Cp932;
    // All of it at once, at memory speed, rather than a record at a time:
    // the common file is UTF-8 throughout.
    const bool allUtf8 =
        utf8 &&
        (knownUtf8
             ? *knownUtf8
             : lookAtAll(source, all, all.size(), Encoding::Utf8, byteOrderMark, false).valid);
    std::size_t utf8Up = all.size(); // the records before it are UTF-8
    WholeRecords records(all, ",\t");
    WholeRecords::Cut cut;
    std::string decoded;
    WholePass pass(source, byteOrderMark, progress);
    for (std::size_t start = 0; records.next(cut); start = records.at()) {
        const RecordFacts separators{cut.facts.blank, cut.facts.nonAscii, cut.facts.commas,
                                     cut.facts.tabs};
        if (!pass.step(records.at()))
            return ReadStatus::Cancelled;
        if (separators.blank)
            continue;
        const std::string_view record = cut.bytes;
        if (survey.leading.size() < kLeadingRecords)
            survey.leading.push_back({cut.line, std::string(record)});
        ++survey.records;
        survey.tabRecords += separators.tabs > 0;
        survey.byTabs.count(separators.tabs + 1);
        const bool nonAscii = separators.nonAscii;
        if (nonAscii) {
            if (utf8 && !allUtf8 && !isValidUtf8(record)) {
                if (fixed == Encoding::Utf8)
                    return std::nullopt;
                utf8 = false;
                checkingCp932 = true;
                utf8Up = start;
            }
            if (checkingCp932 && !isValidCp932(record))
                return std::nullopt; // neither throughout
        }
        const int byCommas = separators.commas + 1;
        if (byCommas > 1 && mayStartAnAmount(record)) {
            // One amount per line ("12,345" unquoted) has one field.
            const bool validUtf8 = !nonAscii || allUtf8 || isValidUtf8(record);
            const bool validCp932 = !nonAscii || isValidCp932(record);
            const bool wholeUtf8 = validUtf8 && readsAsWholeAmount(record);
            const bool wholeCp932 =
                validCp932 &&
                (nonAscii ? readsAsWholeAmount(decodeCp932Whole(record, decoded)) : wholeUtf8);
            survey.byCommasUtf8.count(wholeUtf8 ? 1 : byCommas);
            survey.byCommasCp932.count(wholeCp932 ? 1 : byCommas);
        } else {
            survey.byCommasUtf8.count(byCommas);
            survey.byCommasCp932.count(byCommas);
        }
    }
    if (!utf8 && fixed == Encoding::Auto &&
        !lookAtAll(source, all, utf8Up, Encoding::Cp932, byteOrderMark, false).valid)
        return std::nullopt;
    // Only whether any record is invalid matters once one encoding holds.
    survey.utf8Invalid = utf8 ? 0 : 1;
    survey.cp932Invalid = !utf8 || fixed == Encoding::Cp932 ? 0 : 1;
    survey.bomEncoding = byteOrderMark ? Encoding::Utf8 : Encoding::Auto;
    if (progress && !progress(passSize))
        return ReadStatus::Cancelled;
    return ReadStatus::Done;
}

} // namespace

// What a survey decides.
struct TextDecisions {
    Encoding encoding = Encoding::Utf8;
    bool validThroughout = false;
    char separator = ',';
};

namespace {

// The decisions, and the first records as the rules see them.
TextDecisions decide(const Survey& survey, Encoding asked, SourceSurvey& out)
{
    TextDecisions decided;
    decided.encoding = decideEncoding(survey, asked);
    decided.validThroughout = (decided.encoding == Encoding::Utf8 && survey.utf8Invalid == 0) ||
                              (decided.encoding == Encoding::Cp932 && survey.cp932Invalid == 0);
    const bool tabs = survey.tabRecords > 0 && survey.tabRecords * 2 >= survey.records;
    decided.separator = tabs ? '\t' : ',';
    const FieldHistogram& histogram = tabs                                  ? survey.byTabs
                                      : decided.encoding == Encoding::Cp932 ? survey.byCommasCp932
                                                                            : survey.byCommasUtf8;
    out.fieldCount = histogram.mostCommon();
    out.records = survey.records;
    out.cellsMaySplitAmounts = true;
    out.leading.clear();
    std::string decoded;
    std::string buffer;
    std::vector<std::string_view> cells;
    for (const LeadingBytes& record : survey.leading) {
        const std::string_view text = decodedInto(record.bytes, decided.encoding, decoded);
        splitFieldViews(text, decided.separator, buffer, cells);
        out.leading.push_back(
            {record.line, std::vector<std::string>(cells.begin(), cells.end()), std::string(text)});
    }
    return decided;
}

} // namespace

TextRecords::TextRecords(ByteSource& bytes, Encoding asked) : m_bytes(bytes), m_asked(asked) {}

void TextRecords::adopt(const TextDecisions& decided)
{
    m_encoding = decided.encoding;
    m_validThroughout = decided.validThroughout;
    m_separator = decided.separator;
}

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
    bool surveyed = false;
    if (const std::optional<std::string_view> all = wholeText()) {
        const std::optional<ReadStatus> status =
            surveyWhole(m_bytes, *all, m_byteOrderMark ? Encoding::Utf8 : m_asked, m_byteOrderMark,
                        m_knownUtf8, passSize(), survey, progress);
        if (status && *status != ReadStatus::Done)
            return *status;
        surveyed = status.has_value();
        if (!surveyed)
            survey = {}; // the look could not decide: every record counted, as in pieces
    }
    if (!surveyed) {
        if (const ReadStatus status = surveyInPieces(m_bytes, survey, progress, error);
            status != ReadStatus::Done)
            return status;
        m_byteOrderMark = survey.bomEncoding != Encoding::Auto;
    }
    adopt(decide(survey, m_asked, out));
    return ReadStatus::Done;
}

ReadStatus TextRecords::surveyHead(SourceSurvey& out, const PassProgress& progress,
                                   std::string& error)
{
    passSize();
    if (!m_bytes.rewind(error))
        return ReadStatus::Unreadable;
    const std::optional<std::string_view> all = wholeText();
    if (!all)
        return survey(out, progress, error);
    // The encoding must hold throughout, and the separator be the comma: a
    // tab anywhere could make it the tab, which only all the records tell.
    const Encoding fixed = m_byteOrderMark ? Encoding::Utf8 : m_asked;
    Survey head;
    WholeLook look;
    if (fixed != Encoding::Cp932) {
        look = lookAtAll(m_bytes, *all, all->size(), Encoding::Utf8, m_byteOrderMark, true);
        m_knownUtf8 = look.valid; // for the whole survey, should the first records not do
        head.cp932Invalid = look.valid ? 0 : 1; // decided by UTF-8 either way
        head.utf8Invalid = look.valid ? 0 : 1;
    }
    if (!look.valid && fixed == Encoding::Auto) {
        look = lookAtAll(m_bytes, *all, all->size(), Encoding::Cp932, m_byteOrderMark, true);
        head.cp932Invalid = look.valid ? 0 : 1;
    } else if (fixed == Encoding::Cp932) {
        look = lookAtAll(m_bytes, *all, all->size(), Encoding::Cp932, m_byteOrderMark, true);
        head.cp932Invalid = look.valid ? 0 : 1;
    }
    if (!look.valid || look.tab)
        return survey(out, progress, error);
    // The first records, as the whole survey counts them.
    const bool cp932 = head.utf8Invalid != 0;
    WholeRecords records(*all, ",\t");
    WholeRecords::Cut cut;
    std::string decoded;
    while (head.leading.size() < kLeadingRecords && records.next(cut)) {
        if (cut.facts.blank)
            continue;
        head.leading.push_back({cut.line, std::string(cut.bytes)});
        ++head.records;
        const int byCommas = cut.facts.commas + 1;
        const bool whole =
            byCommas > 1 && mayStartAnAmount(cut.bytes) &&
            readsAsWholeAmount(cp932 && cut.facts.nonAscii ? decodeCp932Whole(cut.bytes, decoded)
                                                           : cut.bytes);
        (cp932 ? head.byCommasCp932 : head.byCommasUtf8).count(whole ? 1 : byCommas);
    }
    head.bomEncoding = m_byteOrderMark ? Encoding::Utf8 : Encoding::Auto;
    adopt(decide(head, m_asked, out));
    out.fromHead = true;
    if (progress && !progress(passSize()))
        return ReadStatus::Cancelled;
    return ReadStatus::Done;
}

std::optional<std::string_view> TextRecords::wholeText()
{
    std::optional<std::string_view> all = m_bytes.whole();
    if (!all || isUtf16Asked(m_asked) || all->starts_with(kUtf16LeBom) ||
        all->starts_with(kUtf16BeBom))
        return std::nullopt; // UTF-16 is decoded as it is read
    m_byteOrderMark = all->starts_with(kUtf8Bom);
    if (m_byteOrderMark)
        all->remove_prefix(kUtf8Bom.size());
    return all;
}

ReadStatus TextRecords::recordsWhole(std::string_view all, RecordSink& sink,
                                     const PassProgress& progress)
{
    const char separators[2] = {m_separator, '\0'};
    WholeRecords records(all, std::string_view(separators, 1));
    const std::string problem = std::string("文字コードが ") + encodingName(m_encoding) +
                                " として読めない行 (ファイルのほかの行は " +
                                encodingName(m_encoding) + ")";
    const bool cp932 = m_encoding == Encoding::Cp932;
    WholeRecords::Cut cut;
    std::string decoded;
    std::string buffer;
    std::vector<std::string_view> cells;
    Record record;
    WholePass pass(m_bytes, m_byteOrderMark, progress);
    while (records.next(cut)) {
        if (!pass.step(records.at()))
            return ReadStatus::Cancelled;
        const bool quoted = cut.form == RecordForm::Quoted;
        if (cut.facts.blank)
            continue;
        record.line = cut.line;
        record.bytes = cut.place;
        record.text = cp932 ? decodeCp932Whole(cut.bytes, decoded) : cut.bytes;
        record.problem = !m_validThroughout && !validIn(cut.bytes, m_encoding)
                             ? std::string_view(problem)
                             : std::string_view();
        const int cuts = m_separator == '\t' ? cut.facts.tabs : cut.facts.commas;
        if (cut.form == RecordForm::OneField && !cp932) {
            record.cells = {&record.text, 1}; // the one cell is the record
        } else if (cut.form == RecordForm::Plain && cuts == 1) {
            // Two cells, where the look at the bytes found the separator; in
            // decoded CP932, the last one (the amount is the short cell).
            const std::size_t at = cp932 ? record.text.rfind(m_separator)
                                         : cut.facts.firstCut - std::size_t(cut.place.begin);
            cells.resize(2);
            cells[0] = record.text.substr(0, at);
            cells[1] = record.text.substr(at + 1);
            record.cells = cells;
        } else {
            if (quoted)
                splitFieldViews(record.text, m_separator, buffer, cells);
            else
                splitPlain(record.text, m_separator, cells);
            record.cells = cells;
        }
        sink.take(record);
    }
    if (progress && !progress(passSize()))
        return ReadStatus::Cancelled;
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
    if (const std::optional<std::string_view> all = wholeText())
        return recordsWhole(*all, sink, progress);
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
