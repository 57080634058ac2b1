#pragma once

// The log of saved counts: a CSV file that only ever grows, one count a
// line, each appended whole.
//
// Why a line can never be torn, even by a process killed in the middle of
// saving (SIGKILL, a crash) or by a full disk:
//  1. Every line of the file, the header included, is exactly kRecordBytes
//     (1024) bytes: the fields, spaces to fill, and "\n". The file is made
//     with its header by writing a temporary file and linking it into place,
//     so it never exists without a whole header. (A log begun by an earlier
//     version has lines of 512 bytes and fewer columns; it is read as it is
//     and appended to as it is, see below.)
//  2. A record is appended by one write() of its 512 bytes to a descriptor
//     opened with O_APPEND, under an exclusive lock, and then fsync'ed. The
//     lock keeps the offset check below and the write together; O_APPEND
//     puts the bytes at the end however the file grew.
//  3. So the file's length stays a multiple of 1024 and every write starts
//     on a 1024-byte boundary; 1024 divides the page size, so a write never
//     crosses a page (nor a disk sector).
//  4. Linux writes a buffered write() page by page and looks at fatal
//     signals (and runs out of space) only before each page: a write inside
//     one page is copied whole, or not at all. A killed writer leaves the
//     record whole or absent, and the next append starts on a boundary
//     again.
// Should the length ever not be a multiple of 1024 (the file edited by hand,
// or an odd number of the earlier version's 512-byte lines), the next append
// first writes spaces and "\n" up to the next boundary, in one write that
// also stays inside a page: the edited last line is ended, the reader passes
// over the blank line, and the records stay aligned.
//
// The earlier version's lines (日時 in ISO form, メモ, the totals, 予定額,
// 過不足, 入金額, 準備金 and the pieces) are read beside the present ones in
// the same file, under either header; nothing is converted or rewritten. A write that comes back
// short is cut off again under the lock before the error is reported.
//
// The reader still checks every line and names any that does not read,
// with its line number; it never passes over one silently.

#include "batch/payroll_reader.h"
#include "batch/text_encoding.h"
#include "core/cash_count.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo::batch {

inline constexpr std::size_t kRecordBytes = 1024;
// Characters (code points) a note and a register's name may hold: with every
// other field at its widest, a record of such texts still fits kRecordBytes.
inline constexpr std::size_t kMaxNoteCharacters = 50;
inline constexpr std::size_t kMaxRegisterCharacters = 20;

struct CountRecord {
    // Local date and time with its offset, "2026-12-22T18:05:31+09:00".
    std::string savedAt;
    std::string registerName; // レジ: one line, at most kMaxRegisterCharacters
    std::string note;         // one line, at most kMaxNoteCharacters
    PieceCounts pieces{};
    // 予定額 from its parts (釣銭準備金, 現金売上, 支払), when it was so given.
    std::optional<ExpectedCash> expectedParts;
    std::optional<std::int64_t> expected; // 予定額, when one was given
    // The deposit and the float kept, when a float was worked out; the
    // float per denomination too (the deposit's is the pieces less it),
    // except in records of the earlier version.
    std::optional<std::int64_t> deposit;
    std::optional<std::int64_t> kept;
    std::optional<PieceCounts> keptPieces;

    std::int64_t totalPieces() const { return tallivo::totalPieces(pieces); }
    std::int64_t totalAmount() const { return totalValue(pieces); }
    std::optional<Discrepancy> discrepancy() const;
    // "2026/12/22 18:05", the local time as a spreadsheet reads it.
    std::string localTime() const;

    friend bool operator==(const CountRecord&, const CountRecord&) = default;
};

// The columns: 日時 (2026/12/22 18:05), 日時 (ISO 8601), レジ, メモ, 合計枚数,
// 合計金額, 釣銭準備金, 現金売上, 支払, 予定額, 過不足, 入金額, 準備金, then the
// pieces of each denomination, largest first, then the float's pieces (準備金
// 一万円 ...), then the deposit's (入金 一万円 ...). Amounts are plain digits;
// 過不足 is signed; an empty cell is a figure not given.
std::string historyHeader();

// Why a record cannot be written, or nothing: a note too long or on several
// lines, a time that is not one, pieces beyond a count's limit, a deposit
// and float that do not add up to the count.
std::optional<std::string> checkRecord(const CountRecord& record);

// The line of a record without its padding and line end.
std::string formatRecord(const CountRecord& record);

// Appends one record to the log at `path` (UTF-8), making the log with its
// header first if there is none. The log holds what was counted: its folder
// is made (or closed to others) 0700 and the log is the user's alone (0600).
// The error's reason is in Japanese.
Result<void> appendRecord(const std::string& path, const CountRecord& record);

struct HistoryReading {
    std::vector<CountRecord> records; // in the order they were saved
    std::vector<ReadProblem> problems;
};

// Reads the log's bytes. An empty text is an empty log.
HistoryReading readHistory(std::string_view bytes);
// Reads the log at `path`; a log that is not there yet is empty. A log is
// read whole, up to kMaxHistoryBytes (a hundred thousand counts).
inline constexpr std::size_t kMaxHistoryBytes = 100'000 * kRecordBytes;
Result<HistoryReading> readHistoryFile(const std::string& path);

// The shop's evening (店舗合計): the latest count of each register on one day,
// summed. 予定額 and 過不足 are the store's only when every register has its
// 予定額, and the float and the deposit only when every register kept one.
struct StoreTotal {
    std::string day;                    // "2026/12/22", as localTime() writes it
    std::vector<CountRecord> registers; // in the order each was first counted
    PieceCounts pieces{};
    std::optional<std::int64_t> expected;
    std::optional<Discrepancy> discrepancy;
    std::optional<std::int64_t> deposit;
    std::optional<std::int64_t> kept;

    std::int64_t totalAmount() const { return totalValue(pieces); }
};

StoreTotal storeTotal(const std::vector<CountRecord>& records, const std::string& day);

// The records as a CSV file for a spreadsheet: the header, one line per
// record (the earlier version's with the cells it lacks empty), CRLF, no
// padding; a text a spreadsheet would run as a formula starts with an
// apostrophe. In UTF-8 with a byte order mark, or in CP932 (Shift_JIS) for
// older spreadsheets.
struct HistoryExport {
    std::string bytes;
    std::optional<std::string> error; // a record CP932 cannot hold, named
};
HistoryExport exportHistoryCsv(const std::vector<CountRecord>& records,
                               Encoding encoding = Encoding::Utf8);

} // namespace tallivo::batch
