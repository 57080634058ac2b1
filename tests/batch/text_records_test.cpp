#include "batch/byte_source.h"
#include "batch/text_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tallivo::batch {
namespace {

// Bytes handed out a few at a time, never whole: the reader's way for a
// source read in pieces, with records, quotes and characters cut anywhere.
class PieceBytes final : public ByteSource {
public:
    PieceBytes(std::string_view bytes, std::size_t piece) : m_bytes(bytes), m_piece(piece) {}

    std::uint64_t size() override { return m_bytes.size(); }
    bool rewind(std::string&) override
    {
        m_at = 0;
        return true;
    }
    std::string_view next(std::string&) override
    {
        // A byte order mark is looked for in the first piece, which a file's
        // first read always holds.
        const std::string_view piece = m_bytes.substr(m_at, m_at == 0 ? 4 : m_piece);
        m_at += piece.size();
        return piece;
    }

private:
    std::string_view m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

struct Seen {
    long line = 0;
    std::string text;
    std::vector<std::string> cells;
    std::string problem;
    // Where its bytes are, which the sheet keeps a file's rows by.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    bool operator==(const Seen&) const = default;
};

class Collect final : public RecordSink {
public:
    void take(const Record& record) override
    {
        seen.push_back({record.line, std::string(record.text),
                        std::vector<std::string>(record.cells.begin(), record.cells.end()),
                        std::string(record.problem), record.bytes.begin, record.bytes.end});
    }
    std::vector<Seen> seen;
};

struct Read {
    SourceSurvey survey;
    InputShape shape;
    std::vector<Seen> records;
};

Read readAll(ByteSource& bytes, Encoding asked)
{
    TextRecords source(bytes, asked);
    Read read;
    std::string error;
    EXPECT_EQ(source.survey(read.survey, {}, error), ReadStatus::Done);
    source.describe(read.shape);
    Collect sink;
    EXPECT_EQ(source.records(sink, {}, error), ReadStatus::Done);
    read.records = std::move(sink.seen);
    return read;
}

void expectAlike(const Read& whole, const Read& pieces, const std::string& input)
{
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(whole.survey.fieldCount, pieces.survey.fieldCount);
    EXPECT_EQ(whole.survey.records, pieces.survey.records);
    ASSERT_EQ(whole.survey.leading.size(), pieces.survey.leading.size());
    for (std::size_t i = 0; i < whole.survey.leading.size(); ++i) {
        EXPECT_EQ(whole.survey.leading[i].line, pieces.survey.leading[i].line);
        EXPECT_EQ(whole.survey.leading[i].cells, pieces.survey.leading[i].cells);
        EXPECT_EQ(whole.survey.leading[i].text, pieces.survey.leading[i].text);
    }
    EXPECT_EQ(whole.shape.encoding, pieces.shape.encoding);
    EXPECT_EQ(whole.shape.byteOrderMark, pieces.shape.byteOrderMark);
    EXPECT_EQ(whole.shape.tabSeparated, pieces.shape.tabSeparated);
    EXPECT_EQ(whole.records, pieces.records);
}

// Random texts of what decides records and their facts: quotes at and inside
// fields, both separators, every line break, blanks, digits and grouping
// commas, and characters of UTF-8, CP932 or neither. Each is read in one look
// at all of it and a few bytes at a time, in every encoding it may be asked
// in; the records, the survey and the shape must be the same.
TEST(TextRecords, WholeBytesReadAsPiecesDo)
{
    const std::vector<std::string> atoms = {
        "\"", "\"", ",", ",", "\t", "\n", "\r\n", "\r", " ", "1", "000", "12,345", "a", "山田",
        "合計", "\x8E\x52", "\x82", "\xFF", "\xE3", "１", "\\", "\"\"", "名前", "0", "\xEF\xBB\xBF",
        // No UTF-8: longer forms than needed, surrogates, past U+10FFFF.
        "\xE0\x80\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF0\x9F\x98\x80"};
    std::mt19937 random(20261225);
    for (int round = 0; round < 3000; ++round) {
        std::string input;
        // Some longer than the blocks of sixty-four bytes records are cut in.
        const int length = int(random() % (round % 10 == 0 ? 200 : 40));
        for (int i = 0; i < length; ++i)
            input += atoms[random() % atoms.size()];
        if (round % 5 == 0)
            input = "\xEF\xBB\xBF" + input;
        for (const Encoding asked : {Encoding::Auto, Encoding::Utf8, Encoding::Cp932}) {
            MemoryBytes whole(input);
            PieceBytes pieces(input, 1 + random() % 5);
            expectAlike(readAll(whole, asked), readAll(pieces, asked), input);
        }
    }
}

// A file that turns out CP932 after a mebibyte of ASCII: the records before
// it read as CP932 too, and nothing is a bad line.
TEST(TextRecords, CP932LateInAWholeInputDecidesAllOfIt)
{
    std::string input;
    while (input.size() < (1u << 20) + 100)
        input += "Yamada\\,1000\n";
    input += "\x8E\x52\x93\x63,2000\n"; // 山田
    MemoryBytes whole(input);
    PieceBytes pieces(input, 4096);
    const Read read = readAll(whole, Encoding::Auto);
    EXPECT_EQ(read.shape.encoding, Encoding::Cp932);
    EXPECT_EQ(read.records.front().text, "Yamada¥,1000");
    EXPECT_EQ(read.records.back().text, "山田,2000");
    EXPECT_TRUE(std::all_of(read.records.begin(), read.records.end(),
                            [](const Seen& seen) { return seen.problem.empty(); }));
    expectAlike(read, readAll(pieces, Encoding::Auto), "CP932 after a mebibyte");
}

} // namespace
} // namespace tallivo::batch
