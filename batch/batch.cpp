/*
 * Turns the bytes of a list into amounts, each broken down into notes and coins and added to a
 * tally. readInput() reads chunks, settles the encoding on the first one and passes decoded text
 * to the LineSplitter, which joins cut lines and numbers them. Batch::addLine() then decides
 * whether a line is an amount, a table row, a heading or a bad line, and the callbacks report the
 * last two. After a read error the lines already added stay in the batch.
 */
#include "batch.h"

#include "csv.h"
#include "text_encoding.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace tallivo::batch {
namespace {

bool isBlank(std::string_view line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Whether a chunk read from the start of an input is UTF-8; a sequence cut
// by the end of the chunk does not count against it.
bool looksLikeUtf8(std::string_view chunk, bool atEnd)
{
    std::size_t i = 0;
    while (i < chunk.size()) {
        const std::size_t length = decodeUtf8(chunk.substr(i)).length;
        // A failed sequence is excused only if more input may follow, fewer than four bytes remain
        // and the first has its top two bits set, as a lead byte does. E3 81 at the end of a full
        // chunk passes; a lone 81 does not.
        if (length == 0)
            return !atEnd && chunk.size() - i < 4 &&
                   (static_cast<unsigned char>(chunk[i]) & 0xC0) == 0xC0;
        i += length;
    }
    return true;
}

// Feeds decoded text to the batch line by line; a line cut by the end of a
// chunk waits for the next one.
class LineSplitter {
public:
    LineSplitter(const std::string& name, Batch& batch) : m_name(name), m_batch(batch) {}

    // With the chunks "12,3" and "45\n7", the first waits in m_pending, the second completes it to
    // "12,345", and "7" waits for more text or finish(). Lines that lie whole in one chunk are
    // passed on without a copy.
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

    void finish()
    {
        if (!m_pending.empty())
            emit(m_pending);
        m_pending.clear();
    }

private:
    void emit(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are numbered too, so reported numbers match the file, and only the very
        // first line can count as a heading.
        ++m_lineNumber;
        m_batch.addLine(m_name, m_lineNumber, line, m_lineNumber == 1);
    }

    const std::string& m_name;
    Batch& m_batch;
    std::string m_pending;
    long m_lineNumber = 0;
};

} // namespace

void Batch::add(std::string_view name, Amount amount)
{
    const AmountBreakdown breakdown = breakDownAmount(amount, m_options.includeNisen);
    m_tally.add(breakdown);
    ++m_rowCount;
    if (m_options.keepRows)
        m_rows.push_back(Row{std::string(name), amount, breakdown});
}

void Batch::reject(std::string_view file, long lineNumber, std::string_view line,
                   const char* reason)
{
    ++m_badLines;
    if (onBadLine)
        onBadLine(BadLine{std::string(file), lineNumber, std::string(line), reason});
}

void Batch::skipHeader(std::string_view file, long lineNumber, std::string_view line)
{
    if (onHeaderSkipped)
        onHeaderSkipped(BadLine{std::string(file), lineNumber, std::string(line), "見出し行"});
}

void Batch::addLine(std::string_view file, long lineNumber, std::string_view line,
                    bool firstOfInput)
{
    if (firstOfInput && m_options.header == Header::Yes)
        return;
    if (isBlank(line))
        return;

    // A line that is an amount as a whole: one amount per line.
    if (const std::optional<Amount> amount = parseAmount(line)) {
        add({}, *amount);
        return;
    }
    if (readAmountText(line).status == AmountReading::Status::TooLarge) {
        reject(file, lineNumber, line, "99,999,999 円を超える金額");
        return;
    }

    // A table row; a single field (a one-column sheet quotes "12,345") is an
    // amount without a name.
    const std::vector<std::string> fields = splitFields(line);
    const bool single = fields.size() == 1;
    // Columns count from 1: with amountColumn 3, a row of two fields has no amount. A single field
    // is exempt and is read whatever the column.
    if (!single && static_cast<int>(fields.size()) < m_options.amountColumn) {
        if (firstOfInput && m_options.header == Header::Auto && !containsDigit(line)) {
            skipHeader(file, lineNumber, line);
            return;
        }
        reject(file, lineNumber, line, "金額の列がない行");
        return;
    }
    const std::string& amountField = single ? fields[0] : fields[m_options.amountColumn - 1];
    // Only a first line without a digit in the amount field passes for a heading; one with a digit
    // goes on to be read, and is rejected if that fails.
    if (firstOfInput && m_options.header == Header::Auto && !containsDigit(amountField)) {
        skipHeader(file, lineNumber, line);
        return;
    }
    const AmountReading reading = readAmountText(amountField);
    switch (reading.status) {
    case AmountReading::Status::Amount: {
        const int nameIndex = m_options.nameColumn - 1;
        // A row too short to reach the name column still counts, without a name.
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
            // The mark is removed whatever encoding was chosen, or it would stick to the first
            // field; it settles the encoding only under Auto.
            if (chunk.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
                chunk.remove_prefix(kUtf8Bom.size());
                if (encoding == Encoding::Auto)
                    encoding = Encoding::Utf8;
            } else if (encoding == Encoding::Auto) {
                // fread() returns less than a full chunk only at the end or on an error, so a
                // short first chunk gets no allowance for a cut sequence.
                encoding = looksLikeUtf8(chunk, got < kChunk) ? Encoding::Utf8 : Encoding::Cp932;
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
        // The decoder is finished before the splitter, so that what it still holds joins the last
        // line.
        cp932.finish(decoded);
        lines.feed(decoded);
    }
    lines.finish();
    return true;
}

} // namespace tallivo::batch
