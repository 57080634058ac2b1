#include "batch/count_history.h"

#include "batch/csv.h"
#include "batch/file_io.h"
#include "batch/text_encoding.h"
#include "core/amount_text.h"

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

constexpr int kFixedColumns = 8;
constexpr int kColumnCount = kFixedColumns + kSlotCount;
constexpr std::size_t kMaxTimeBytes = 32;

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

std::string optionalNumber(const std::optional<std::int64_t>& value)
{
    return value ? number(*value) : std::string();
}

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

std::size_t codePoints(std::string_view utf8)
{
    std::size_t count = 0;
    for (char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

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

std::string paddedLine(std::string line)
{
    line.resize(kRecordBytes - 1, ' ');
    line += '\n';
    return line;
}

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
    if (std::filesystem::exists(target, ignored))
        return {};
    std::random_device random;
    const std::filesystem::path temporary =
        pathOf(path + ".new-" + std::to_string(random() % 1000000000u));
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windowsError(path, "履歴ファイルを作れません");
    DWORD written = 0;
    const bool ok = WriteFile(file, header.data(), DWORD(header.size()), &written, nullptr) &&
                    written == header.size() && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) &&
                GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)) {
        std::filesystem::remove(temporary, ignored);
        return windowsError(path, "履歴ファイルを作れません");
    }
    std::filesystem::remove(temporary, ignored);
    return {};
}

Result<void> appendWhole(const std::string& path, const std::string& line)
{
    HANDLE file = CreateFileW(pathOf(path).c_str(), FILE_APPEND_DATA | GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return windowsError(path, "履歴ファイルを開けません");
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(file);
        return windowsError(path, "履歴ファイルをロックできません");
    }
    Result<void> result;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string bytes;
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

TextError systemError(const std::string& path, const char* what)
{
    return fileError(path, std::string(what) + ": " + std::strerror(errno));
}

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
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return {};
    std::string temporary = path + ".new-XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // made 0600, whatever the umask
    if (fd < 0)
        return systemError(path, "履歴ファイルを作れません");
    const bool written =
        ::write(fd, header.data(), header.size()) == ssize_t(header.size()) && ::fsync(fd) == 0;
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
    if (result)
        result = syncDirectory(path, pathOf(path).parent_path());
    return result;
}

// One write() of the whole line; what a short write left is cut off again.
Result<void> writeWhole(const std::string& path, int fd, std::string_view bytes, off_t sizeBefore)
{
    for (;;) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n == ssize_t(bytes.size()))
            return {};
        if (n < 0 && errno == EINTR)
            continue; // nothing was written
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return systemError(path, "履歴ファイルを開けません");
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const TextError error = systemError(path, "履歴ファイルをロックできません");
            ::close(fd);
            return error;
        }
    }
    Result<void> result;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result = systemError(path, "履歴ファイル");
    } else {
        // A log others could read (copied in by hand, say) is the user's alone again.
        if ((status.st_mode & 077) != 0)
            ::fchmod(fd, status.st_mode & 0700);
        off_t size = status.st_size;
        if (const off_t over = size % off_t(kRecordBytes); over != 0) {
            const std::string fill = std::string(kRecordBytes - std::size_t(over) - 1, ' ') + "\n";
            result = writeWhole(path, fd, fill, size);
            size += off_t(fill.size());
        }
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

std::optional<Discrepancy> CountRecord::discrepancy() const
{
    if (!expected)
        return std::nullopt;
    return compareWithExpected(totalAmount(), *expected);
}

std::string historyHeader()
{
    std::string header = "日時,メモ,合計枚数,合計金額,予定額,過不足,入金額,準備金";
    for (const Denomination& d : kDenominations)
        header += "," + std::string(d.name);
    return header;
}

std::optional<std::string> checkRecord(const CountRecord& record)
{
    if (!isTimeText(record.savedAt))
        return "日時が正しくありません: " + record.savedAt;
    if (!isValidUtf8(record.note))
        return std::string("メモの文字が正しくありません");
    for (char c : record.note) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string("メモは一行で、制御文字なしで書いてください");
    }
    if (codePoints(record.note) > kMaxNoteCharacters)
        return "メモは " + std::to_string(kMaxNoteCharacters) + " 文字までです";
    for (std::int64_t p : record.pieces) {
        if (p < 0 || p > CashCount::kMaxPieces)
            return std::string("枚数が範囲を超えています");
    }
    for (const auto& figure : {record.expected, record.deposit, record.kept}) {
        if (figure && (*figure < 0 || *figure > kMaxCountYen))
            return std::string("金額が範囲を超えています");
    }
    if (record.deposit.has_value() != record.kept.has_value() ||
        (record.deposit && *record.deposit + *record.kept != record.totalAmount()))
        return std::string("入金額と準備金の合計が数えた金額と合いません");
    return std::nullopt;
}

std::string formatRecord(const CountRecord& record)
{
    std::string line = record.savedAt + "," + quotedAlways(record.note) + "," +
                       number(record.totalPieces()) + "," + number(record.totalAmount()) + "," +
                       optionalNumber(record.expected) + ",";
    if (const std::optional<Discrepancy> d = record.discrepancy())
        line += number(d->difference);
    line += "," + optionalNumber(record.deposit) + "," + optionalNumber(record.kept);
    for (std::int64_t p : record.pieces)
        line += "," + number(p);
    return line;
}

Result<void> appendRecord(const std::string& path, const CountRecord& record)
{
    if (std::optional<std::string> why = checkRecord(record))
        return TextError{0, 0, {}, std::move(*why)};
    const std::string line = formatRecord(record);
    if (line.size() >= kRecordBytes) // checkRecord's limits make this impossible
        return TextError{0, 0, {}, "記録が長すぎます"};
    if (Result<void> folder = makeLogFolder(path); !folder)
        return folder;
    if (Result<void> made = ensureLog(path, paddedLine(historyHeader())); !made)
        return made;
    return appendWhole(path, paddedLine(line));
}

HistoryReading readHistory(std::string_view bytes)
{
    HistoryReading reading;
    const std::string header = historyHeader();
    bool headerSeen = false;
    long lineNumber = 0;
    std::vector<std::string> fields;
    while (!bytes.empty()) {
        ++lineNumber;
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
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
            if (line != header) {
                bad("履歴ファイルの見出しではありません");
                return reading;
            }
            continue;
        }
        splitFieldsInto(line, ',', fields);
        if (fields.size() != std::size_t(kColumnCount)) {
            bad("列の数が違います");
            continue;
        }
        CountRecord record;
        record.savedAt = fields[0];
        record.note = fields[1];
        bool readable = isTimeText(record.savedAt);
        for (int slot = 0; slot < kSlotCount && readable; ++slot) {
            const std::optional<std::int64_t> p = readNumber(fields[kFixedColumns + slot], false);
            readable = p.has_value();
            record.pieces[slot] = p.value_or(0);
        }
        std::optional<std::int64_t> figures[6];
        for (int i = 0; i < 6 && readable; ++i) {
            const std::string& cell = fields[2 + i];
            figures[i] = readNumber(cell, i == 3);
            readable = cell.empty() ? i >= 2 : figures[i].has_value();
        }
        if (!readable) {
            bad("数字として読めない欄があります");
            continue;
        }
        record.expected = figures[2];
        record.deposit = figures[4];
        record.kept = figures[5];
        if (std::optional<std::string> why = checkRecord(record)) {
            bad(std::move(*why));
            continue;
        }
        const std::optional<Discrepancy> d = record.discrepancy();
        if (*figures[0] != record.totalPieces() || *figures[1] != record.totalAmount() ||
            figures[3].has_value() != d.has_value() || (d && *figures[3] != d->difference)) {
            bad("合計が金種ごとの枚数と合いません");
            continue;
        }
        reading.records.push_back(std::move(record));
    }
    return reading;
}

Result<HistoryReading> readHistoryFile(const std::string& path)
{
    const Result<std::string> bytes = readSmallFile(path, kMaxHistoryBytes, IfMissing::Empty);
    if (!bytes)
        return fileError(path, "履歴ファイルを読めません: " + bytes.error().reason);
    return readHistory(*bytes);
}

std::string exportHistoryCsv(const std::vector<CountRecord>& records)
{
    std::string out(kUtf8Bom);
    out += historyHeader() + "\r\n";
    for (const CountRecord& record : records) {
        CountRecord shown = record;
        // A note that a spreadsheet would run as a formula is shown as text.
        if (!shown.note.empty() &&
            std::string_view("=+-@").find(shown.note[0]) != std::string::npos)
            shown.note.insert(0, "'");
        out += formatRecord(shown) + "\r\n";
    }
    return out;
}

} // namespace tallivo::batch
