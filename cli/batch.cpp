/*
 * Turns the bytes of an input into UTF-8 lines and sorts the lines into amounts, skipped headers
 * and bad lines. readInput settles the encoding on the first chunk, passes CP932 bytes through
 * Cp932Decoder and hands the text to a LineSplitter, which numbers the lines and calls
 * Batch::addLine. addLine tries a line as a bare amount first and as a table row second, and ends
 * in add, reject or skipHeader. Decoder and splitter both hold a remainder between chunks, so both
 * need finish after the last one, the decoder first because its output still has to pass through
 * the splitter.
 */
#include "batch.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>

namespace tallivo::batch {
namespace {

// Only spaces and tabs count, and an empty line is blank because the loop never runs. A final
// carriage return is already gone here: LineSplitter::emit removes it.
bool isBlank(std::string_view line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Whether a field holds any digit at all, ASCII or full-width: a header row's
// amount column holds none.
bool holdsDigit(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9')
            return true;
        // Full-width ０ to ９ are the bytes EF BC 90 to EF BC 99, so two more bytes must be present
        // before they are read.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBC) {
            const auto last = static_cast<unsigned char>(text[i + 2]);
            if (last >= 0x90 && last <= 0x99)
                return true;
        }
    }
    return false;
}

// Length of a valid UTF-8 sequence starting at data[0], or 0.
std::size_t utf8SequenceLength(const unsigned char* data, std::size_t size)
{
    // Reads data[0] before looking at size, so a caller must pass at least one byte; both calling
    // loops test their index first.
    const unsigned char c = data[0];
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        // min is the smallest code point that needs this length. C0 AF, for example, decodes to
        // 0x2F, which is below 0x80 and is refused as an overlong form.
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (size < length)
        return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E3 81 82 gives 0x3, then 0xC1, then 0x3042 (あ).
    std::uint32_t cp = c & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (data[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Whether a chunk read from the start of an input is UTF-8; a sequence cut
// by the end of the chunk does not count against it.
bool looksLikeUtf8(std::string_view chunk, bool atEnd)
{
    const auto* data = reinterpret_cast<const unsigned char*>(chunk.data());
    std::size_t i = 0;
    while (i < chunk.size()) {
        const std::size_t length = utf8SequenceLength(data + i, chunk.size() - i);
        // A failure is excused only when more input may follow, fewer than four bytes are left and
        // the byte here is 0xC0 or above, as a lead byte is. Pure ASCII passes and so counts as
        // UTF-8.
        if (length == 0)
            return !atEnd && chunk.size() - i < 4 && (data[i] & 0xC0) == 0xC0;
        i += length;
    }
    return true;
}

// Expects a sequence and length that utf8SequenceLength has accepted; none of its checks are
// repeated here.
std::uint32_t decodeCodePoint(const unsigned char* data, std::size_t length)
{
    if (length == 1)
        return data[0];
    std::uint32_t cp = data[0] & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (data[i] & 0x3F);
    return cp;
}

// Half-width katakana (U+FF61 to U+FF9F) fall between the last ranges and so count as narrow,
// while the full-width forms just before them are wide.
bool isWide(std::uint32_t cp)
{
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kYenSign = "\u00A5";

// Feeds decoded text to the batch line by line; a line cut by the end of a
// chunk waits for the next one.
class LineSplitter {
public:
    LineSplitter(const std::string& name, Batch& batch) : m_name(name), m_batch(batch) {}

    // Lines that lie whole in the text are emitted without a copy; only a cut tail is stored.
    // Feeding "10\n2" and then "0\n" emits "10" and "20". The byte 0x0A cannot occur inside a
    // multi-byte UTF-8 character, so a plain byte search is enough.
    void feed(std::string_view text)
    {
        while (!text.empty()) {
            const void* found = std::memchr(text.data(), '\n', text.size());
            if (!found) {
                m_pending.append(text);
                return;
            }
            const std::size_t end = static_cast<const char*>(found) - text.data();
            if (m_pending.empty()) {
                emit(text.substr(0, end));
            } else {
                m_pending.append(text.substr(0, end));
                emit(m_pending);
                m_pending.clear();
            }
            text.remove_prefix(end + 1);
        }
    }

    // Emits a last line that has no newline. Input ending in a newline leaves nothing pending, so
    // no extra empty line appears.
    void finish()
    {
        if (!m_pending.empty())
            emit(m_pending);
        m_pending.clear();
    }

private:
    // The carriage return is removed here and not in feed, because a CRLF split between two chunks
    // is whole again only now. Blank lines are numbered too, so reported numbers match the input.
    void emit(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++m_lineNumber;
        m_batch.addLine(m_name, m_lineNumber, line, m_lineNumber == 1);
    }

    // Name and batch are held by reference and must outlive the splitter.
    const std::string& m_name;
    Batch& m_batch;
    std::string m_pending;
    long m_lineNumber = 0;
};

// CP932 to UTF-8 through iconv, chunk by chunk. Bytes that are not CP932
// become U+FFFD, so the line they stand in is reported, never lost.
class Cp932Decoder {
public:
    Cp932Decoder() : m_cd(iconv_open("UTF-8", "CP932")) {}
    ~Cp932Decoder()
    {
        // iconv_open reports failure as -1, not null, and such a handle must not be closed.
        if (ok())
            iconv_close(m_cd);
    }
    // A copy would close the same handle a second time.
    Cp932Decoder(const Cp932Decoder&) = delete;
    Cp932Decoder& operator=(const Cp932Decoder&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    void decode(std::string_view chunk, std::string& out)
    {
        out.clear();
        m_carry.append(chunk);
        char* in = m_carry.data();
        std::size_t inLeft = m_carry.size();
        // A two-byte character becomes three bytes in UTF-8, hence the factor 3/2. Half-width
        // katakana grow from one byte to three, so a run of them can still overflow this and take
        // the E2BIG branch.
        out.resize(m_carry.size() * 3 / 2 + 16);
        char* outPtr = out.data();
        std::size_t outLeft = out.size();
        while (inLeft > 0) {
            const std::size_t result = iconv(m_cd, &in, &inLeft, &outPtr, &outLeft);
            if (result != static_cast<std::size_t>(-1))
                break;
            if (errno == EINVAL)
                break; // a character cut by the chunk's end: kept for the next one
            if (errno == E2BIG) {
                // Resizing may move the buffer, so the offset is taken first and the pointer
                // rebuilt after. iconv has already advanced past what it converted, so the loop
                // simply resumes.
                const std::size_t used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            // EILSEQ: not CP932.
            if (outLeft < kReplacement.size()) {
                const std::size_t used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
            }
            std::memcpy(outPtr, kReplacement.data(), kReplacement.size());
            outPtr += kReplacement.size();
            outLeft -= kReplacement.size();
            // Skips a single byte, so that the next one is still tried as the start of a
            // character.
            ++in;
            --inLeft;
        }
        out.resize(outPtr - out.data());
        // Keeps only the unread bytes. If a chunk ends in 95, the first half of 表 (95 5C), inLeft
        // is 1 and that byte starts the next conversion.
        m_carry.erase(0, m_carry.size() - inLeft);
        // A lone 0x5C is the yen sign in Japanese text (iconv makes it a
        // backslash); 0x5C inside a double-byte character was converted whole.
        for (std::size_t at = out.find('\\'); at != std::string::npos; at = out.find('\\', at)) {
            out.replace(at, 1, kYenSign);
            at += kYenSign.size();
        }
    }

    // What is left at the end of the input is a cut character.
    void finish(std::string& out)
    {
        out.clear();
        if (!m_carry.empty())
            out.append(kReplacement);
        m_carry.clear();
    }

private:
    iconv_t m_cd;
    std::string m_carry;
};

} // namespace

std::vector<std::string> splitFields(std::string_view line)
{
    std::vector<std::string> fields;
    // One tab anywhere in the line, even inside quotes, makes tab the separator and leaves commas
    // as plain text.
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    std::string field;
    bool quoted = false;
    bool atFieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A quote opens quoting only at the start of a field, and a doubled one inside stands
            // for itself: "a ""b""",5 gives a "b" and 5.
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.push_back(c);
            }
        } else if (c == '"' && atFieldStart) {
            quoted = true;
            atFieldStart = false;
        } else if (c == separator) {
            fields.push_back(std::move(field));
            field.clear();
            atFieldStart = true;
        } else {
            field.push_back(c);
            atFieldStart = false;
        }
    }
    // Runs even for an empty line, so the result has at least one field.
    fields.push_back(std::move(field));
    return fields;
}

void Batch::add(std::string_view name, Amount amount)
{
    const AmountBreakdown breakdown = breakDownAmount(amount, m_options.includeNisen);
    // The tally takes the amount whether or not rows are kept, so totals do not depend on
    // keepRows.
    m_tally.add(breakdown);
    ++m_rowCount;
    if (m_options.keepRows)
        m_rows.push_back(Row{std::string(name), amount, breakdown});
}

void Batch::reject(std::string_view file, long lineNumber, std::string_view line,
                   const char* reason)
{
    // Counted even when no callback is set.
    ++m_badLines;
    if (onBadLine)
        onBadLine(BadLine{std::string(file), lineNumber, std::string(line), reason});
}

// A skipped header is reported but does not add to m_badLines.
void Batch::skipHeader(std::string_view file, long lineNumber, std::string_view line)
{
    if (onHeaderSkipped)
        onHeaderSkipped(BadLine{std::string(file), lineNumber, std::string(line), "見出し行"});
}

void Batch::addLine(std::string_view file, long lineNumber, std::string_view line,
                    bool firstOfInput)
{
    // Dropped without a report, whatever it holds, even a readable amount.
    if (firstOfInput && m_options.header == Header::Yes)
        return;
    if (isBlank(line))
        return;

    // A line that is an amount as a whole: one amount per line.
    if (const std::optional<Amount> amount = parseAmount(line)) {
        add({}, *amount);
        return;
    }
    // Has to come before the split: 123,456,789 would otherwise be cut at its commas into three
    // fields.
    if (readAmountText(line).status == AmountReading::Status::TooLarge) {
        reject(file, lineNumber, line, "99,999,999 円を超える金額");
        return;
    }

    // A table row; a single field (a one-column sheet quotes "12,345") is an
    // amount without a name.
    const std::vector<std::string> fields = splitFields(line);
    const bool single = fields.size() == 1;
    if (!single && static_cast<int>(fields.size()) < m_options.amountColumn) {
        // The row has no amount field to test, so the whole line is searched for digits.
        if (firstOfInput && m_options.header == Header::Auto && !holdsDigit(line)) {
            skipHeader(file, lineNumber, line);
            return;
        }
        reject(file, lineNumber, line, "金額の列がない行");
        return;
    }
    // Columns count from 1, and the length check above keeps this index inside the row.
    const std::string& amountField = single ? fields[0] : fields[m_options.amountColumn - 1];
    if (firstOfInput && m_options.header == Header::Auto && !holdsDigit(amountField)) {
        skipHeader(file, lineNumber, line);
        return;
    }
    const AmountReading reading = readAmountText(amountField);
    switch (reading.status) {
    case AmountReading::Status::Amount: {
        const int nameIndex = m_options.nameColumn - 1;
        // A single field, or a row too short to reach the name column, is added with an empty name
        // instead of being refused.
        add(!single && nameIndex < static_cast<int>(fields.size())
                ? std::string_view(fields[nameIndex])
                : std::string_view(),
            reading.amount);
        return;
    }
    case AmountReading::Status::TooLarge:
        reject(file, lineNumber, line, "99,999,999 円を超える金額");
        return;
    case AmountReading::Status::Empty:
    case AmountReading::Status::Unreadable:
        reject(file, lineNumber, line, "金額として読めない行");
        return;
    }
}

bool readInput(std::FILE* input, const std::string& name, Batch& batch, std::string& error)
{
    // Lines reach the batch while reading goes on, so when this function returns false the batch
    // may already hold rows from earlier chunks.
    constexpr std::size_t kChunk = 1 << 20;
    const std::unique_ptr<char[]> buffer(new char[kChunk]); // read into, never zeroed
    LineSplitter lines(name, batch);
    Encoding encoding = batch.options().encoding;
    Cp932Decoder cp932;
    std::string decoded;
    bool first = true;

    for (;;) {
        const std::size_t got = std::fread(buffer.get(), 1, kChunk, input);
        if (got == 0)
            break;
        std::string_view chunk(buffer.get(), got);
        if (first) {
            first = false;
            // The mark is removed whatever encoding was asked for, or it would stick to the first
            // field. It decides the encoding only under Auto.
            if (chunk.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
                chunk.remove_prefix(kUtf8Bom.size());
                if (encoding == Encoding::Auto)
                    encoding = Encoding::Utf8;
            } else if (encoding == Encoding::Auto) {
                // fread returns a short count only at the end or on an error, which tells
                // looksLikeUtf8 whether a cut sequence can be excused. The choice then holds for
                // all later chunks.
                encoding = looksLikeUtf8(chunk, got < kChunk) ? Encoding::Utf8 : Encoding::Cp932;
            }
            // Tested only when CP932 is needed, so a missing converter does not stop UTF-8 input.
            if (encoding == Encoding::Cp932 && !cp932.ok()) {
                error = "CP932 の変換を使えません (iconv)";
                return false;
            }
        }
        if (encoding == Encoding::Cp932) {
            cp932.decode(chunk, decoded);
            lines.feed(decoded);
        } else {
            lines.feed(chunk);
        }
    }
    if (std::ferror(input)) {
        error = std::strerror(errno);
        return false;
    }
    if (encoding == Encoding::Cp932) {
        cp932.finish(decoded);
        lines.feed(decoded);
    }
    lines.finish();
    return true;
}

int displayWidth(std::string_view text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    int width = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8SequenceLength(data + i, text.size() - i);
        if (length == 0) {
            // A byte that starts no valid sequence takes one column, and decoding resumes at the
            // next byte.
            ++width;
            ++i;
            continue;
        }
        width += isWide(decodeCodePoint(data + i, length)) ? 2 : 1;
        i += length;
    }
    return width;
}

} // namespace tallivo::batch
