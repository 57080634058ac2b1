#pragma once

// Files, the one way every part of the program touches them: an open file
// that closes itself, names in UTF-8 on every platform, a private temporary
// file, a small file read whole, a file replaced whole or not at all, and a
// private folder.
//
// Windows' C library reads a file name in the ANSI code page, which holds few
// Japanese names (none on a Western system): there names go as UTF-16.
//
// A failure names the file as the caller gave it (TextError::token) and says
// why (TextError::reason, the system's words for a system error).

#include "core/result.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tallivo::batch {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept;
};
// An open file, closed when it goes. A file whose last bytes matter is an
// AtomicFile, whose commit() says whether they were written.
using File = std::unique_ptr<std::FILE, FileCloser>;

TextError fileError(const std::string& path, std::string reason);

// `mode` as fopen takes it.
Result<File> openFile(const std::string& path, const char* mode);
inline Result<File> openForReading(const std::string& path)
{
    return openFile(path, "rb");
}

// A file for this run's own use (a spool, a copy of standard input) that only
// the user can read and that has no name, so nothing is left of it however
// the program ends: in TMPDIR (else /tmp) on Linux; on Windows in the user's
// temporary folder, removed when it is closed or the program ends.
Result<File> temporaryFile();

// A private file with a name, for a library that writes only by name (the
// workbook writer's): made empty, 0600, in the same temporary folder, and
// removed when this goes or, in a command, on an interrupt.
class TemporaryName {
public:
    // `suffix` ends the name (".xlsx").
    [[nodiscard]] static Result<TemporaryName> make(const std::string& suffix);
    TemporaryName(TemporaryName&& other) noexcept;
    TemporaryName& operator=(TemporaryName&& other) noexcept;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName();

    const std::string& path() const { return m_path; } // UTF-8

private:
    TemporaryName() = default;
    void remove();

    std::string m_path;
    int m_slot = -1;
};

// The files given for a setting (a stock, a fee profile, a count, a float)
// hold a few lines: a mebibyte is far more than any, and a file given by
// mistake (a disk image, a device) is refused rather than read into memory.
inline constexpr std::size_t kOptionFileLimit = std::size_t(1) << 20;

// The bytes of a file of at most `limit` bytes; a longer one is refused, not
// read into memory. A missing file is an error unless `missing` says empty.
enum class IfMissing { Fail, Empty };
Result<std::string> readSmallFile(const std::string& path, std::size_t limit,
                                  IfMissing missing = IfMissing::Fail);
// The same from an open stream (standard input); `name` is for the message.
Result<std::string> readAll(std::FILE* stream, const std::string& name, std::size_t limit);

// Who may read a file that replaces another. On Windows a new file takes
// what its folder gives (the user's own folders are the user's alone) and a
// replaced one keeps its own, both kinds alike.
enum class FileAccess {
    // As the file it replaces: its mode, and its group where the user may set
    // it (else its group's bits are dropped, so a group of the user's own is
    // never let in). A new file follows the umask, as any other save does.
    AsTarget,
    // The user alone (0600), whatever was there and whatever the umask: the
    // program's own files of pay data.
    Private,
};

// A file written whole or not at all. The bytes go to a temporary file beside
// the target, which is flushed to the disk and renamed over the target only
// by commit(), so a failed or interrupted write leaves the file that was
// there. A target that is a symbolic link is written where the link points
// (the link stays); a folder, a device or a pipe is refused.
class AtomicFile {
public:
    [[nodiscard]] static Result<AtomicFile> open(const std::string& path,
                                                 FileAccess access = FileAccess::AsTarget);
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Removes the temporary file unless committed.
    ~AtomicFile();

    std::FILE* stream() const { return m_file.get(); }
    // Renames the file over the target; on failure the target is untouched
    // and the temporary file gone.
    Result<void> commit();
    void cancel();

private:
    AtomicFile() = default;

    File m_file;
    std::string m_path;      // as the caller named it, for messages
    std::string m_target;    // where the bytes go, links followed
    std::string m_temporary; // beside it
    bool m_targetExists = false;
    int m_slot = -1; // in the list of temporary files an interrupt removes
};

// `bytes` as the file at `path`, whole, or nothing changed.
Result<void> writeFileWhole(const std::string& path, std::string_view bytes,
                            FileAccess access = FileAccess::AsTarget);

// A folder only the user may enter (0700), made with any missing parents, or
// closed to others when it is there and open (made by an earlier version).
// On Windows the program's folders are under the user's own profile, which
// only the user can read: there the folder is only made.
Result<void> makePrivateFolder(const std::string& path);

#ifdef _WIN32
// Names as Windows takes them, and back.
std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);
#endif

// For a command: on SIGINT, SIGTERM or SIGHUP (on Windows, Ctrl+C, Ctrl+Break
// or the console closing), the temporary files of AtomicFiles not yet
// committed are removed before the program ends as the signal would end it.
// A signal the program was started ignoring stays ignored.
void removeTemporaryFilesOnInterrupt();

} // namespace tallivo::batch
