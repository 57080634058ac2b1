/*
 * Writes saved cash counts to an append-only CSV log, reads the log back, sums one day's counts
 * for the store and exports records for spreadsheets. Saving goes through appendRecord: the record
 * is checked, the folder and a log with its header are made if needed, and one padded line is
 * appended under a lock. Reading goes the other way: readHistory splits the bytes into lines,
 * readRecord turns cells into a CountRecord, and checkRecord applies the same rules as before
 * writing. recordLine, historyHeader and the column numbers in readRecord describe one layout and
 * have to change together. The file handling has a Windows and a POSIX form, each with its own
 * ensureLog and appendWhole.
 */
#include "batch/count_history.h"

#include "batch/csv.h"
#include "batch/file_io.h"
#include "batch/text_encoding.h"
#include "core/amount_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallivo::batch {
namespace {

// The earlier version's lines: 8 columns, then the pieces.
constexpr int kOldFixedColumns = 8;
constexpr int kOldColumnCount = kOldFixedColumns + kSlotCount;
// The present lines: 13 columns, then the pieces, the float's and the deposit's.
constexpr int kFixedColumns = 13;
constexpr int kColumnCount = kFixedColumns + 3 * kSlotCount;
// Bounds savedAt, so that this field too has a known share of kRecordBytes.
constexpr std::size_t kMaxTimeBytes = 32;

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

std::string optionalNumber(const std::optional<std::int64_t>& value)
{
    return value ? number(*value) : std::string();
}

// Doubles each quote inside the text, as CSV requires: a"b becomes "a""b". The outer quotes are
// there even for empty text, so a comma in a note cannot start a new column.
std::string quotedAlways(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "円" is E5 86 86: only E5 is
// counted, giving 1. The result means something only for valid UTF-8, so checkText validates
// first.
std::size_t codePoints(std::string_view utf8)
{
    std::size_t count = 0;
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Looks at length and alphabet, not at whether the date exists. Commas, quotes, spaces and line
// ends are kept out, which matters because recordLine writes savedAt unquoted.
bool isTimeText(std::string_view text)
{
    if (text.size() < 10 || text.size() > kMaxTimeBytes)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == ':' || c == 'T' || c == '+' || c == 'Z' ||
              c == '.'))
            return false;
    }
    return true;
}

// The whole text must be one decimal number that fits 64 bits. "12a" stops from_chars before the
// end and gives nothing, as do an empty cell, a leading "+" or space, and an overflow. A minus is
// taken only with allowSign.
std::optional<std::int64_t> readNumber(std::string_view text, bool allowSign)
{
    if (text.empty() || (!allowSign && text.front() == '-'))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Brings a line to exactly kRecordBytes, line end included. The text must be at most kRecordBytes
// - 1 bytes, because resize would cut a longer one without a word.
std::string paddedLine(std::string line)
{
    line.resize(kRecordBytes - 1, ' ');
    line += '\n';
    return line;
}

// On Windows a narrow string would be taken in the system code page, so the UTF-8 is turned into
// UTF-16 first.
std::filesystem::path pathOf(const std::string& utf8)
{
#ifdef _WIN32
    return std::filesystem::path(toUtf16(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

// The log's folder, private as the log is; nothing for a log named without one.
Result<void> makeLogFolder(const std::string& path)
{
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    // "logs/a.csv" gives "logs". For "/a.csv" the slash is at 0 and the substring would be empty,
    // so the root is named outright.
    if (slash == std::string::npos)
        return {};
    return makePrivateFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
}

#ifdef _WIN32

TextError windowsError(const std::string& path, const char* what)
{
    return fileError(path, std::string(what) + " (Windows のエラー " +
                               std::to_string(GetLastError()) + ")");
}

// The log is made whole or not at all: its header goes to a temporary file
// that is moved into place only when no log is there.
Result<void> ensureLog(const std::string& path, const std::string& header)
{
    const std::filesystem::path target = pathOf(path);
    std::error_code ignored;
    // Only a shortcut for the usual case. Another process may still make the log after this test,
    // and the move below settles that.
    if (std::filesystem::exists(target, ignored))
        return {};
    std::random_device random;
    const std::filesystem::path temporary =
        pathOf(path + ".new-" + std::to_string(random() % 1000000000u));
    // CREATE_NEW fails on a name already taken, so two processes that draw the same number cannot
    // write into one temporary file.
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windowsError(path, "履歴ファイルを作れません");
    DWORD written = 0;
    const bool ok = WriteFile(file, header.data(), DWORD(header.size()), &written, nullptr) &&
                    written == header.size() && FlushFileBuffers(file);
    // Closed before the move: the file was opened with no sharing, and Windows would refuse to
    // rename it while this handle is open.
    CloseHandle(file);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when a log is there. That failure counts as
    // success, since another process has then made the log, and its records must not be
    // overwritten.
    if (!ok || (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) &&
                GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)) {
        std::filesystem::remove(temporary, ignored);
        return windowsError(path, "履歴ファイルを作れません");
    }
    // After a successful move there is nothing left to remove; after a lost race this deletes the
    // unused temporary file.
    std::filesystem::remove(temporary, ignored);
    return {};
}

Result<void> appendWhole(const std::string& path, const std::string& line)
{
    // FILE_APPEND_DATA without the right to write elsewhere sends each write to the end of the
    // file. OPEN_EXISTING means ensureLog must have run before.
    HANDLE file = CreateFileW(pathOf(path).c_str(), FILE_APPEND_DATA | GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windowsError(path, "履歴ファイルを開けません");
    OVERLAPPED whole{};
    // Waits until other writers are done. The size read below stays true up to the write only
    // while this lock is held.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(file);
        return windowsError(path, "履歴ファイルをロックできません");
    }
    Result<void> result;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes;
    // With 1536 bytes in the file, 512 are over the last boundary, so 511 spaces and a line end
    // bring it to 2048. Here the fill and the record go out in a single write.
    if (const std::size_t over = std::size_t(size.QuadPart % LONGLONG(kRecordBytes)); over != 0)
        bytes = std::string(kRecordBytes - over - 1, ' ') + "\n";
    bytes += line;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        result = windowsError(path, "履歴を書けません");
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
    } else if (!FlushFileBuffers(file)) {
        result = windowsError(path, "履歴をディスクに書き込めません");
    }
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return result;
}

#else

// Reads errno, so it has to be called before any other call that may change it.
TextError systemError(const std::string& path, const char* what)
{
    return fileError(path, std::string(what) + ": " + std::strerror(errno));
}

// A file's own fsync does not cover its name in the folder; the folder is synced so that a newly
// made log is still found after a power loss. A log named without a folder has an empty parent,
// which stands for ".".
Result<void> syncDirectory(const std::string& path, const std::filesystem::path& directory)
{
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError(path, "履歴のフォルダを開けません");
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some filesystems cannot
    ::close(fd);
    return ok ? Result<void>() : systemError(path, "履歴のフォルダ");
}

// The log is made whole or not at all: its header goes to a temporary file
// that is linked into place, which fails when a log is already there.
Result<void> ensureLog(const std::string& path, const std::string& header)
{
    // Spares the work when the log exists. It decides nothing: if another process makes the log
    // after this, link() fails with EEXIST and that log is kept.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return {};
    std::string temporary = path + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // made 0600, whatever the umask
    if (fd < 0)
        return systemError(path, "履歴ファイルを作れません");
    const bool written =
        ::write(fd, header.data(), header.size()) == ssize_t(header.size()) && ::fsync(fd) == 0;
    // close() may change errno, and the message below is built from it.
    const int savedErrno = errno;
    ::close(fd);
    Result<void> result;
    if (!written) {
        errno = savedErrno;
        result = systemError(path, "履歴ファイルを作れません");
    } else if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        result = systemError(path, "履歴ファイルを作れません");
    }
    ::unlink(temporary.c_str());
    // Also done when another process won the race, so success means the log's name was synced
    // whoever made it.
    if (result)
        result = syncDirectory(path, pathOf(path).parent_path());
    return result;
}

// One write() of the whole line; what a short write left is cut off again.
Result<void> writeWhole(const std::string& path, int fd, std::string_view bytes, off_t sizeBefore)
{
    // The caller must hold the lock, and sizeBefore must be the length read under it. Otherwise
    // the truncation below could cut off a record another process has just added.
    for (;;) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n == ssize_t(bytes.size()))
            return {};
        if (n < 0 && errno == EINTR)
            continue; // nothing was written
        // Built before ftruncate, which may replace the errno that tells why the write failed.
        TextError error = n < 0 ? systemError(path, "履歴を書けません")
                                : fileError(path, "履歴を最後まで書けません");
        if (::ftruncate(fd, sizeBefore) != 0)
            error.reason +=
                std::string(" (書きかけの行を消せません: ") + std::strerror(errno) + ")";
        return error;
    }
}

Result<void> appendWhole(const std::string& path, const std::string& line)
{
    // No O_CREAT: a log made here would lack its header, so ensureLog must have run first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return systemError(path, "履歴ファイルを開けません");
    // A signal can interrupt the wait for the lock; that is no failure, so the wait starts again.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const TextError error = systemError(path, "履歴ファイルをロックできません");
            ::close(fd);
            return error;
        }
    }
    Result<void> result;
    // The length is taken after the lock is held, so no other writer that uses the lock can change
    // it before the write.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result = systemError(path, "履歴ファイル");
    } else {
        // A log others could read (copied in by hand, say) is the user's alone again.
        if ((status.st_mode & 077) != 0)
            ::fchmod(fd, status.st_mode & 0700);
        off_t size = status.st_size;
        // A log with three lines of 512 bytes is 1536 long: over is 512, the fill is 511 spaces
        // and "\n", and the record starts at 2048. If over is 1023 the fill is the line end alone.
        if (const off_t over = size % off_t(kRecordBytes); over != 0) {
            const std::string fill = std::string(kRecordBytes - std::size_t(over) - 1, ' ') + "\n";
            result = writeWhole(path, fd, fill, size);
            // Moves the cut-off point past the fill, so a failed record write takes away its own
            // bytes and leaves the fill in place.
            size += off_t(fill.size());
        }
        // Skipped if the fill failed, since the record would then start off a boundary.
        if (result)
            result = writeWhole(path, fd, line, size);
        if (result && ::fsync(fd) != 0)
            result = systemError(path, "履歴をディスクに書き込めません");
    }
    ::close(fd); // and the lock with it
    return result;
}

#endif

} // namespace

// Worked out at each call and not stored, so it cannot disagree with the pieces. readRecord
// compares it with the cell in the log.
std::optional<Discrepancy> CountRecord::discrepancy() const
{
    if (!expected)
        return std::nullopt;
    return compareWithExpected(totalAmount(), *expected);
}

// Cuts and rearranges the text without any time zone conversion. A savedAt too short to hold
// minutes, or without the "T", comes back unchanged. readRecord and storeTotal both rely on this
// exact form.
std::string CountRecord::localTime() const
{
    // "2026-12-22T18:05:31+09:00": the date and the time as they were on the
    // clock where the count was saved.
    if (savedAt.size() < 16 || savedAt[10] != 'T')
        return savedAt;
    std::string date = savedAt.substr(0, 10);
    std::replace(date.begin(), date.end(), '-', '/');
    return date + " " + savedAt.substr(11, 5);
}

namespace {

// Used to recognise an earlier log, not to write one. Its text must stay as it is, or those logs
// are refused at their first line.
std::string oldHeader()
{
    std::string header = "日時,メモ,合計枚数,合計金額,予定額,過不足,入金額,準備金";
    for (const Denomination& d : kDenominations)
        header += "," + std::string(d.name);
    return header;
}

// Why a one-line text of the user's cannot be kept, or nothing.
std::optional<std::string> checkText(const std::string& text, const char* what,
                                     std::size_t maxCharacters)
{
    // Comes first because the character count below is right only for valid UTF-8.
    if (!isValidUtf8(text))
        return std::string(what) + "の文字が正しくありません";
    // readHistory splits at "\n" before it looks at quotes, so a line end inside a note would
    // break the record in two.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string(what) + "は一行で、制御文字なしで書いてください";
    }
    if (codePoints(text) > maxCharacters)
        return std::string(what) + "は " + std::to_string(maxCharacters) + " 文字までです";
    return std::nullopt;
}

// A text a spreadsheet would run as a formula, shown as text.
std::string shownAsText(std::string text)
{
    // A note "-500" is exported as "'-500". Only the export does this; the log keeps the text as
    // typed, so it reads back equal.
    if (!text.empty() && std::string_view("=+-@").find(text[0]) != std::string::npos)
        text.insert(0, "'");
    return text;
}

// Writes the cells in the order of historyHeader, for the log and the export alike. A figure not
// given still gets its comma, so each column keeps its place and readRecord can find cells by
// number.
std::string recordLine(const CountRecord& record, bool forSpreadsheet)
{
    auto text = [&](const std::string& t) {
        return quotedAlways(forSpreadsheet ? shownAsText(t) : t);
    };
    std::string line = record.localTime() + "," + record.savedAt + "," + text(record.registerName) +
                       "," + text(record.note) + "," + number(record.totalPieces()) + "," +
                       number(record.totalAmount());
    const std::optional<ExpectedCash>& parts = record.expectedParts;
    // Goes through the members in column order: float, sales, payouts. Without parts, three empty
    // cells are written.
    for (const std::int64_t ExpectedCash::*part :
         {&ExpectedCash::openingFund, &ExpectedCash::cashSales, &ExpectedCash::payouts})
        line += "," + (parts ? number((*parts).*part) : std::string());
    line += "," + optionalNumber(record.expected) + ",";
    if (const std::optional<Discrepancy> d = record.discrepancy())
        line += number(d->difference);
    line += "," + optionalNumber(record.deposit) + "," + optionalNumber(record.kept);
    for (std::int64_t p : record.pieces)
        line += "," + number(p);
    // The float's pieces, then the deposit's as the counted pieces less the float's: 7 counted and
    // 5 kept give 2. Without keptPieces both groups stay empty.
    for (int slot = 0; slot < kSlotCount; ++slot)
        line += "," + (record.keptPieces ? number((*record.keptPieces)[slot]) : std::string());
    for (int slot = 0; slot < kSlotCount; ++slot)
        line += "," + (record.keptPieces ? number(record.pieces[slot] - (*record.keptPieces)[slot])
                                         : std::string());
    return line;
}

} // namespace

// readHistory compares a log's first line with this text exactly. Changing or reordering a name
// makes existing logs with the former text unreadable unless that text is accepted there too.
std::string historyHeader()
{
    std::string header = "日時,日時 (ISO 8601),レジ,メモ,合計枚数,合計金額,釣銭準備金,現金売上,"
                         "支払,予定額,過不足,入金額,準備金";
    for (const Denomination& d : kDenominations)
        header += "," + std::string(d.name);
    for (const char* part : {"準備金 ", "入金 "}) {
        for (const Denomination& d : kDenominations)
            header += "," + std::string(part) + std::string(d.name);
    }
    return header;
}

// Called before a record is written and again after one is read, so both directions hold to the
// same rules. The first rule broken gives the reason.
std::optional<std::string> checkRecord(const CountRecord& record)
{
    if (!isTimeText(record.savedAt))
        return "日時が正しくありません: " + record.savedAt;
    if (std::optional<std::string> why = checkText(record.note, "メモ", kMaxNoteCharacters))
        return why;
    if (std::optional<std::string> why =
            checkText(record.registerName, "レジの名前", kMaxRegisterCharacters))
        return why;
    // Checked before the totals below are worked out, so those multiply and add bounded piece
    // counts.
    for (std::int64_t p : record.pieces) {
        if (p < 0 || p > CashCount::kMaxPieces)
            return std::string("枚数が範囲を超えています");
    }
    std::vector<std::optional<std::int64_t>> figures{record.expected, record.deposit, record.kept};
    // Parts must add up to the expected amount stored beside them. Parts with no expected amount
    // are refused as well.
    if (const std::optional<ExpectedCash>& parts = record.expectedParts) {
        figures.insert(figures.end(), {parts->openingFund, parts->cashSales, parts->payouts});
        const ExpectedReading reading = expectedAmount(*parts);
        if (!reading.amount || reading.amount != record.expected)
            return std::string("予定額が内訳と合いません");
    }
    // Also bounds the deposit and the float before they are added below.
    for (const auto& figure : figures) {
        if (figure && (*figure < 0 || *figure > kMaxCountYen))
            return std::string("金額が範囲を超えています");
    }
    // Deposit and float come together or not at all. For a count of 83,500 with 50,000 kept, the
    // deposit has to be 33,500.
    if (record.deposit.has_value() != record.kept.has_value() ||
        (record.deposit && *record.deposit + *record.kept != record.totalAmount()))
        return std::string("入金額と準備金の合計が数えた金額と合いません");
    // No more of a denomination can be kept than was counted, and the kept pieces must be worth
    // exactly the kept amount. Pieces without that amount are refused.
    if (const std::optional<PieceCounts>& kept = record.keptPieces) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if ((*kept)[slot] < 0 || (*kept)[slot] > record.pieces[slot])
                return std::string("準備金の枚数が数えた枚数を超えています");
        }
        if (!record.kept || totalValue(*kept) != *record.kept)
            return std::string("準備金の枚数が準備金の額と合いません");
    }
    return std::nullopt;
}

std::string formatRecord(const CountRecord& record)
{
    return recordLine(record, false);
}

Result<void> appendRecord(const std::string& path, const CountRecord& record)
{
    // A refused record leaves the disk untouched, since nothing has been created yet.
    if (std::optional<std::string> why = checkRecord(record))
        return TextError{0, 0, {}, std::move(*why)};
    const std::string line = formatRecord(record);
    // The longest line that fits is kRecordBytes - 1, because the line end takes one byte.
    // paddedLine would cut anything longer.
    if (line.size() >= kRecordBytes) // checkRecord's limits make this impossible
        return TextError{0, 0, {}, "記録が長すぎます"};
    // The order matters: ensureLog needs the folder, and appendWhole opens only a log that exists.
    if (Result<void> folder = makeLogFolder(path); !folder)
        return folder;
    if (Result<void> made = ensureLog(path, paddedLine(historyHeader())); !made)
        return made;
    return appendWhole(path, paddedLine(line));
}

namespace {

// The cells of a line of either version into a record; the reason when they
// do not make one.
std::optional<std::string> readRecord(const std::vector<std::string>& fields, CountRecord& record)
{
    // The version is told by each line's own column count, not by the header, so a log may hold
    // both kinds mixed.
    const bool old = fields.size() == std::size_t(kOldColumnCount);
    if (!old && fields.size() != std::size_t(kColumnCount))
        return std::string("列の数が違います");
    // Where the columns of each version are.
    const int iso = old ? 0 : 1;
    const int note = old ? 1 : 3;
    const int totals = old ? 2 : 4;
    const int expected = old ? 4 : 9;
    const int pieces = old ? kOldFixedColumns : kFixedColumns;
    record.savedAt = fields[std::size_t(iso)];
    record.note = fields[std::size_t(note)];
    // Earlier lines have no register column, so their registerName stays empty.
    if (!old)
        record.registerName = fields[2];
    const char* unreadable = "数字として読めない欄があります";
    // A present line holds the time twice. If the two disagree, one of them was changed by hand,
    // and the line is refused rather than one of them believed.
    if (!isTimeText(record.savedAt) || (!old && fields[0] != record.localTime()))
        return std::string("日時が正しくありません");
    auto cell = [&](int column) { return fields[std::size_t(column)]; };
    // Every denomination needs a number: none counted is written as 0, so an empty cell here is an
    // error.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::optional<std::int64_t> p = readNumber(cell(pieces + slot), false);
        if (!p)
            return std::string(unreadable);
        record.pieces[slot] = *p;
    }
    // A group of cells all given, or all empty.
    auto group = [&](int first, int count,
                     std::vector<std::int64_t>& values) -> std::optional<bool> {
        // Three outcomes: true when all cells hold numbers, false when all are empty, and nothing
        // when a cell does not read or only some are filled. Two filled cells out of three give
        // nothing.
        int given = 0;
        values.clear();
        for (int c = first; c < first + count; ++c) {
            if (cell(c).empty())
                continue;
            const std::optional<std::int64_t> v = readNumber(cell(c), false);
            if (!v)
                return std::nullopt;
            values.push_back(*v);
            ++given;
        }
        if (given != 0 && given != count)
            return std::nullopt;
        return given == count;
    };
    std::vector<std::int64_t> values;
    if (!old) {
        const std::optional<bool> parts = group(6, 3, values);
        if (!parts)
            return std::string(unreadable);
        if (*parts)
            record.expectedParts = ExpectedCash{values[0], values[1], values[2]};
        // The float's pieces follow the counted ones, so they start at kFixedColumns + kSlotCount.
        const std::optional<bool> kept = group(kFixedColumns + kSlotCount, kSlotCount, values);
        if (!kept)
            return std::string(unreadable);
        if (*kept) {
            record.keptPieces.emplace();
            std::copy(values.begin(), values.end(), record.keptPieces->begin());
        }
    }
    // In order: total pieces, total amount, expected, difference, deposit, float. That is columns
    // 4, 5, 9, 10, 11, 12 in a present line and 2 to 7 in an earlier one.
    std::optional<std::int64_t> figures[6];
    const int figureColumns[6] = {totals,       totals + 1,   expected,
                                  expected + 1, expected + 2, expected + 3};
    for (int i = 0; i < 6; ++i) {
        const std::string& text = cell(figureColumns[i]);
        // Only the difference, at index 3, may be negative.
        figures[i] = readNumber(text, i == 3);
        // The two totals must be present; the other four may be empty, but a filled cell that does
        // not read is an error.
        if (text.empty() ? i < 2 : !figures[i].has_value())
            return std::string(unreadable);
    }
    record.expected = figures[2];
    record.deposit = figures[4];
    record.kept = figures[5];
    // Runs before the comparisons below, so totals are worked out from pieces already known to be
    // in range.
    if (std::optional<std::string> why = checkRecord(record))
        return why;
    const std::optional<Discrepancy> d = record.discrepancy();
    // Totals and difference are derived figures, so they are worked out afresh and compared with
    // the cells. A piece count edited by hand without its totals is caught here.
    if (*figures[0] != record.totalPieces() || *figures[1] != record.totalAmount() ||
        figures[3].has_value() != d.has_value() || (d && *figures[3] != d->difference))
        return std::string("合計が金種ごとの枚数と合いません");
    if (record.keptPieces) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::optional<std::int64_t> deposited =
                readNumber(cell(kFixedColumns + 2 * kSlotCount + slot), false);
            // An empty cell reads as nothing, which never equals a number, so a missing deposit
            // cell is refused too.
            if (deposited != record.pieces[slot] - (*record.keptPieces)[slot])
                return std::string("入金の枚数が数えた枚数と準備金の枚数と合いません");
        }
    } else if (!old) {
        // With no float pieces there is nothing to derive a deposit's pieces from, so any filled
        // cell here is a contradiction.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!cell(kFixedColumns + 2 * kSlotCount + slot).empty())
                return std::string("入金の枚数が数えた枚数と準備金の枚数と合いません");
        }
    }
    return std::nullopt;
}

} // namespace

HistoryReading readHistory(std::string_view bytes)
{
    HistoryReading reading;
    bool headerSeen = false;
    long lineNumber = 0;
    std::vector<std::string> fields;
    while (!bytes.empty()) {
        // Blank lines are counted as well, so a reported number matches what a text editor shows.
        ++lineNumber;
        // Without a final line end, find gives npos and the minimum takes the rest of the text, so
        // the last line is still read.
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        // Takes off the padding, and the CR that an editor may have added, before the header is
        // compared and the cells are split.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos)
            continue; // the fill that realigns an edited log

        auto bad = [&](std::string reason) {
            reading.problems.push_back(
                ReadProblem{lineNumber, std::string(line), std::move(reason)});
        };
        if (!headerSeen) {
            headerSeen = true;
            // The first line that is not blank has to be a known header. If it is not, reading
            // stops with this one problem instead of reporting each line of some other file.
            if (line != historyHeader() && line != oldHeader()) {
                bad("履歴ファイルの見出しではありません");
                return reading;
            }
            continue;
        }
        splitFieldsInto(line, ',', fields);
        // A fresh record for each line, so optional figures of the line before cannot linger.
        CountRecord record;
        if (std::optional<std::string> why = readRecord(fields, record)) {
            bad(std::move(*why));
            continue;
        }
        reading.records.push_back(std::move(record));
    }
    return reading;
}

Result<HistoryReading> readHistoryFile(const std::string& path)
{
    const Result<std::string> bytes = readSmallFile(path, kMaxHistoryBytes, IfMissing::Empty);
    // A file that cannot be read fails the whole call, while lines that do not parse come back in
    // problems beside the good records.
    if (!bytes)
        return fileError(path, "履歴ファイルを読めません: " + bytes.error().reason);
    return readHistory(*bytes);
}

// "Latest" means last in the given order; times are not compared, so records must be passed in the
// order they were saved. Records with an empty register name count as one register.
StoreTotal storeTotal(const std::vector<CountRecord>& records, const std::string& day)
{
    StoreTotal total;
    total.day = day;
    for (const CountRecord& record : records) {
        // The space after the day must match too: "2026/12/2" is a prefix of "2026/12/22 18:05",
        // but the next character is "2", so the record is passed over.
        if (record.localTime().compare(0, day.size(), day) != 0 ||
            record.localTime().size() <= day.size() || record.localTime()[day.size()] != ' ')
            continue;
        auto same =
            std::find_if(total.registers.begin(), total.registers.end(), [&](const CountRecord& r) {
                return r.registerName == record.registerName;
            });
        if (same == total.registers.end())
            total.registers.push_back(record);
        else
            *same = record; // a recount replaces the count before it
    }
    // Leaves the figures empty for a day without counts. Going on would give totals of 0, because
    // both flags below start as true.
    if (total.registers.empty())
        return total;
    std::int64_t expected = 0, deposit = 0, kept = 0;
    bool allExpected = true, allKept = true;
    for (const CountRecord& r : total.registers) {
        for (int slot = 0; slot < kSlotCount; ++slot)
            total.pieces[slot] += r.pieces[slot];
        allExpected = allExpected && r.expected.has_value();
        allKept = allKept && r.kept.has_value();
        // A missing figure adds 0 here, but such a partial sum is not handed out: one register
        // without its expected amount leaves the store without one.
        expected += r.expected.value_or(0);
        deposit += r.deposit.value_or(0);
        kept += r.kept.value_or(0);
    }
    if (allExpected) {
        total.expected = expected;
        total.discrepancy = compareWithExpected(total.totalAmount(), expected);
    }
    // Looking at the float alone is enough for records that passed checkRecord, which ties the
    // deposit to it.
    if (allKept) {
        total.deposit = deposit;
        total.kept = kept;
    }
    return total;
}

HistoryExport exportHistoryCsv(const std::vector<CountRecord>& records, Encoding encoding)
{
    std::string text = historyHeader() + "\r\n";
    for (const CountRecord& record : records)
        text += recordLine(record, true) + "\r\n";
    HistoryExport result;
    // The byte order mark lets spreadsheets recognise the text as UTF-8.
    if (encoding != Encoding::Cp932) {
        result.bytes = std::string(kUtf8Bom) + text;
        return result;
    }
    // The offset is turned into a record by counting line ends before it. In the second record's
    // line there are two, the header's and the first record's, so index is 2 and records[1] is
    // named. This relies on texts without line ends, as checkRecord demands.
    if (const std::optional<std::size_t> at = encodeCp932(text, result.bytes)) {
        // Name the record by its time: the header is all CP932 can hold.
        const std::size_t index =
            std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(*at), '\n'));
        // Drops whatever was encoded before the failure, so an error does not come with part of an
        // export.
        result.bytes.clear();
        result.error = records[index - 1].localTime() +
                       " の記録のレジの名前かメモに Shift_JIS で書けない文字があります";
    }
    return result;
}

} // namespace tallivo::batch
