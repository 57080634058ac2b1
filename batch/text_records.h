#pragma once

// CSV and TSV text as records of cells, for the payroll reader's table rules
// (payroll_reader.h): the record source of every text file and paste.
//
// Its first pass looks at all of the bytes: the encoding (a byte order mark,
// UTF-16 included; else UTF-8 when all of the input is UTF-8, else CP932 when
// all of it is CP932, else whichever more of the lines with non-ASCII bytes
// are valid in), the separator (tabs when at least half of the records hold
// one outside quotes) and the number of fields most records have. Records
// may span lines where a quoted field holds line breaks; lines end in CRLF,
// LF or CR and are numbered from 1. Blank records (nothing but spaces,
// separators and quotes) are left out.
//
// Bytes the source holds whole (ByteSource::whole()) are cut in place, and
// the first pass checks only the encodings still possible; the records are
// the same as the pieces of a file read a mebibyte at a time give.

#include "batch/byte_source.h"
#include "batch/payroll_reader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

struct TextDecisions;

class TextRecords final : public RecordSource {
public:
    // `asked`: the encoding to read in, or Auto to decide it from the input. A
    // byte order mark wins over either.
    TextRecords(ByteSource& bytes, Encoding asked);

    std::uint64_t passSize() override;
    ReadStatus survey(SourceSurvey& out, const PassProgress& progress, std::string& error) override;
    // Bytes held whole are checked for the encoding throughout at memory
    // speed (and for a tab, which could make it a table of tabs) and only
    // their first records are cut; otherwise, or when either does not hold,
    // the whole survey.
    ReadStatus surveyHead(SourceSurvey& out, const PassProgress& progress,
                          std::string& error) override;
    void describe(InputShape& shape) const override;
    ReadStatus records(RecordSink& sink, const PassProgress& progress, std::string& error) override;
    // ":12": the line a record starts on (the column is not told: an editor
    // shows lines).
    std::string placeOf(long line, int column) const override;

private:
    // All of the bytes, past a UTF-8 byte order mark, when the source holds
    // them at once and they are not UTF-16 (which is decoded as it is read).
    std::optional<std::string_view> wholeText();
    ReadStatus recordsWhole(std::string_view all, RecordSink& sink, const PassProgress& progress);
    void adopt(const TextDecisions& decided);

    ByteSource& m_bytes;
    Encoding m_asked;
    std::uint64_t m_size = 0;
    bool m_sized = false;
    // What the survey decided.
    Encoding m_encoding = Encoding::Utf8;
    bool m_byteOrderMark = false;
    bool m_validThroughout = false; // every record is valid in m_encoding
    // Whether all of the bytes are UTF-8, once surveyHead has looked.
    std::optional<bool> m_knownUtf8;
    char m_separator = ',';
};

} // namespace tallivo::batch
