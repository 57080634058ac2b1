#include "batch/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <system_error>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallivo::batch {
namespace {

constexpr const char* kFolderRefused = "フォルダです。ファイルの名前を指定してください";
constexpr const char* kSpecialRefused =
    "通常のファイルではありません (デバイスやパイプを置き換えることはしません)";

std::string tooLarge(std::size_t limit)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    const std::string size = limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                               : std::to_string(limit) + " バイト";
    return "大きすぎます (" + size + " まで読みます)";
}

std::string systemReason(int error)
{
    return std::strerror(error != 0 ? error : EIO);
}

#ifdef _WIN32

using NativeName = std::wstring;

NativeName nativeName(const std::string& utf8)
{
    return toUtf16(utf8);
}

// The system's words for an error, in UTF-8 (FormatMessageA would give them
// in the ANSI code page).
std::string windowsReason(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string reason =
        length > 0 && text ? toUtf8(std::wstring_view(text, length)) : std::string();
    if (text)
        LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "Windows error " + std::to_string(code) : reason;
}

// The name with its drive and folders: ReplaceFileW takes no other (Wine's
// fails on a name that starts at the root of the current drive).
NativeName fullName(const NativeName& name)
{
    const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return name;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(name.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return name;
    full.resize(written);
    return full;
}

std::FILE* openNative(const NativeName& name, const char* mode)
{
    const std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(name.c_str(), wideMode.c_str());
}

bool removeNative(const wchar_t* name)
{
    return DeleteFileW(name) != 0;
}

#else

using NativeName = std::string;

NativeName nativeName(const std::string& utf8)
{
    return utf8;
}

std::FILE* openNative(const NativeName& name, const char* mode)
{
    return std::fopen(name.c_str(), mode);
}

bool removeNative(const char* name)
{
    return ::unlink(name) == 0;
}

#endif

// The temporary files of replacements being written, for an interrupt to
// remove. A signal handler may only read memory that is never freed, through
// lock-free atomics: fixed slots, each a name and a flag.
constexpr int kSlots = 8;
constexpr std::size_t kSlotLength = 4096;
static_assert(std::atomic<bool>::is_always_lock_free);
NativeName::value_type g_slotNames[kSlots][kSlotLength];
std::atomic<bool> g_slotTaken[kSlots];
std::atomic<bool> g_slotLive[kSlots];

int claimSlot(const NativeName& name)
{
    if (name.size() >= kSlotLength)
        return -1; // left for the program's own cleanup only
    for (int slot = 0; slot < kSlots; ++slot) {
        bool free = false;
        if (g_slotTaken[slot].compare_exchange_strong(free, true)) {
            std::copy(name.begin(), name.end(), g_slotNames[slot]);
            g_slotNames[slot][name.size()] = 0;
            g_slotLive[slot].store(true);
            return slot;
        }
    }
    return -1;
}

void releaseSlot(int& slot)
{
    if (slot < 0)
        return;
    g_slotLive[slot].store(false);
    g_slotTaken[slot].store(false);
    slot = -1;
}

void removeLiveTemporaries()
{
    for (int slot = 0; slot < kSlots; ++slot) {
        if (g_slotLive[slot].load())
            removeNative(g_slotNames[slot]);
    }
}

// Sends the last bytes of a file written to on to the disk and closes it:
// the error that stopped them, or 0.
int finishWriting(std::FILE* stream)
{
    int error = 0;
    if (std::fflush(stream) != 0 || std::ferror(stream))
        error = errno ? errno : EIO;
#ifdef _WIN32
    if (error == 0 && _commit(_fileno(stream)) != 0)
#else
    if (error == 0 && ::fsync(::fileno(stream)) != 0)
#endif
        error = errno ? errno : EIO;
    if (std::fclose(stream) != 0 && error == 0)
        error = errno ? errno : EIO;
    return error;
}

std::string randomSuffix()
{
    static std::random_device random;
    return ".tmp-" + std::to_string(random() % 1000000000u);
}

} // namespace

#ifdef _WIN32

std::wstring toUtf16(std::string_view utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view utf16)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), utf8.data(), length,
                            nullptr, nullptr);
    return utf8;
}

#endif

void FileCloser::operator()(std::FILE* file) const noexcept
{
    std::fclose(file);
}

TextError fileError(const std::string& path, std::string reason)
{
    return TextError{0, 0, path, std::move(reason)};
}

Result<File> openFile(const std::string& path, const char* mode)
{
    std::FILE* file = openNative(nativeName(path), mode);
    if (!file)
        return fileError(path, systemReason(errno));
    return File(file);
}

Result<std::string> readAll(std::FILE* stream, const std::string& name, std::size_t limit)
{
    std::string bytes;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        if (got > limit - bytes.size())
            return fileError(name, tooLarge(limit));
        bytes.append(buffer, got);
    }
    if (std::ferror(stream))
        return fileError(name, systemReason(errno));
    return bytes;
}

Result<std::string> readSmallFile(const std::string& path, std::size_t limit, IfMissing missing)
{
    std::FILE* stream = openNative(nativeName(path), "rb");
    if (!stream) {
        if (errno == ENOENT && missing == IfMissing::Empty)
            return std::string();
        return fileError(path, systemReason(errno));
    }
    const File file(stream);
    return readAll(stream, path, limit);
}

#ifdef _WIN32

Result<File> temporaryFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tlv", 0, name) == 0)
        return fileError("%TEMP%", windowsReason(GetLastError()));
    // "D": removed when closed, and by the system when the program ends.
    std::FILE* file = openNative(name, "w+bD");
    if (!file) {
        const int error = errno;
        DeleteFileW(name);
        return fileError(toUtf8(name), systemReason(error));
    }
    return File(file);
}

Result<TemporaryName> TemporaryName::make(const std::string& suffix)
{
    wchar_t folder[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0)
        return fileError("%TEMP%", windowsReason(GetLastError()));
    TemporaryName made;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        made.m_path = toUtf8(folder) + "tallivo" + randomSuffix() + suffix;
        handle = CreateFileW(nativeName(made.m_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        made.m_path.clear();
        return fileError(toUtf8(folder), windowsReason(error));
    }
    CloseHandle(handle);
    made.m_slot = claimSlot(nativeName(made.m_path));
    return made;
}

Result<AtomicFile> AtomicFile::open(const std::string& path, FileAccess)
{
    // Who may read a file is its folder's to say on Windows (the user's own
    // folders are the user's alone); ReplaceFileW keeps what the target had.
    AtomicFile file;
    file.m_path = path;
    file.m_target = path;
    const DWORD attributes = GetFileAttributesW(nativeName(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return fileError(path, kFolderRefused);
        if (attributes & FILE_ATTRIBUTE_DEVICE)
            return fileError(path, kSpecialRefused);
        file.m_targetExists = true;
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        file.m_temporary = path + randomSuffix();
        // Shared for deleting, so that an interrupt can remove it while open.
        handle = CreateFileW(nativeName(file.m_temporary).c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (handle == INVALID_HANDLE_VALUE)
        return fileError(path, windowsReason(GetLastError()));
    file.m_slot = claimSlot(nativeName(file.m_temporary));
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* stream = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!stream) {
        const int error = errno;
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(handle);
        DeleteFileW(nativeName(file.m_temporary).c_str());
        releaseSlot(file.m_slot);
        return fileError(path, systemReason(error));
    }
    file.m_file.reset(stream);
    return file;
}

namespace {

// Puts the written file in the target's place: the system's reason when it
// cannot, else nothing.
std::string moveOver(const std::string& temporary, const std::string& target, bool targetExists)
{
    const NativeName from = fullName(nativeName(temporary));
    const NativeName to = fullName(nativeName(target));
    // ReplaceFileW keeps the target's security, attributes and creation
    // time: the replacement is read by whoever could read the file before.
    // Where it cannot (the target went meanwhile, a file system that has no
    // such call), the file is moved over it as a new one would be.
    if (targetExists && ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return {};
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return windowsReason(GetLastError());
}

} // namespace

Result<void> makePrivateFolder(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(nativeName(path)), error);
    if (error)
        return fileError(path, error.message());
    return {};
}

namespace {

BOOL WINAPI removeOnConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        removeLiveTemporaries();
    return FALSE; // the program ends as it would have
}

} // namespace

void removeTemporaryFilesOnInterrupt()
{
    SetConsoleCtrlHandler(removeOnConsoleEvent, TRUE);
}

#else

Result<File> temporaryFile()
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    // Made without a name at all where the file system can.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
#endif
    if (fd < 0) {
        std::string name = folder + "/tallivo-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC); // made 0600
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        return fileError(folder, systemReason(errno));
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return fileError(folder, systemReason(error));
    }
    return File(file);
}

Result<TemporaryName> TemporaryName::make(const std::string& suffix)
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable && *variable ? variable : "/tmp";
    TemporaryName made;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        made.m_path = folder + "/tallivo" + randomSuffix() + suffix;
        fd =
            ::open(made.m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        made.m_path.clear();
        return fileError(folder, systemReason(error));
    }
    ::close(fd);
    made.m_slot = claimSlot(made.m_path);
    return made;
}

namespace {

struct Target {
    std::string path;
    bool exists = false;
    struct stat status {};
};

// Where a write to `path` lands: the end of its symbolic links, as editors
// write (the link stays a link). A link that points nowhere is a new file
// where it points.
Result<Target> findTarget(const std::string& path)
{
    constexpr int kMaxLinks = 40; // as the kernel allows
    Target target{path};
    for (int links = 0;; ++links) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            if (errno == ENOENT)
                return target; // a new file, or a missing folder the write will name
            return fileError(path, systemReason(errno));
        }
        if (!S_ISLNK(target.status.st_mode)) {
            if (S_ISDIR(target.status.st_mode))
                return fileError(path, kFolderRefused);
            if (!S_ISREG(target.status.st_mode))
                return fileError(path, kSpecialRefused);
            target.exists = true;
            return target;
        }
        if (links == kMaxLinks)
            return fileError(path, systemReason(ELOOP));
        // /dev/stdout and its kind name an open file of this process, not a
        // place: renaming over what they point to would pull a file from
        // under whoever opened it.
        if (target.path.rfind("/proc/", 0) == 0)
            return fileError(path, kSpecialRefused);
        std::string link(std::size_t(std::max<off_t>(target.status.st_size, 255)) + 1, '\0');
        ssize_t length = 0;
        while ((length = ::readlink(target.path.c_str(), link.data(), link.size())) ==
               ssize_t(link.size()))
            link.resize(link.size() * 2);
        if (length <= 0)
            return fileError(path, systemReason(length < 0 ? errno : ENOENT));
        link.resize(std::size_t(length));
        if (link.front() == '/') {
            target.path = link;
        } else {
            const std::size_t slash = target.path.rfind('/');
            target.path =
                (slash == std::string::npos ? std::string() : target.path.substr(0, slash + 1)) +
                link;
        }
    }
}

// Gives the new file the target's mode and group, as far as the user may.
void takeAccessOf(int fd, const struct stat& target)
{
    mode_t mode = target.st_mode & 0777;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_gid != target.st_gid &&
        ::fchown(fd, uid_t(-1), target.st_gid) != 0)
        mode &= ~mode_t(070); // what the target's group could, the user's own group may not
    ::fchmod(fd, mode);       // failing, the file stays 0600: never wider than meant
}

void syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename is done; this only makes it last
        ::close(fd);
    }
}

} // namespace

Result<AtomicFile> AtomicFile::open(const std::string& path, FileAccess access)
{
    Result<Target> target = findTarget(path);
    if (!target)
        return target.error();
    AtomicFile file;
    file.m_path = path;
    file.m_target = target->path;
    file.m_targetExists = target->exists;
    const bool asTarget = access == FileAccess::AsTarget;
    // A new file is made as any other (the umask and the folder's default
    // rules apply); one that takes another's access starts private.
    const mode_t createMode = asTarget && !target->exists ? 0666 : 0600;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        file.m_temporary = target->path + randomSuffix();
        fd = ::open(file.m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fileError(path, systemReason(errno));
    file.m_slot = claimSlot(file.m_temporary);
    if (asTarget && target->exists)
        takeAccessOf(fd, target->status);
    else if (!asTarget)
        ::fchmod(fd, S_IRUSR | S_IWUSR); // whatever the umask took away
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        ::unlink(file.m_temporary.c_str());
        releaseSlot(file.m_slot);
        return fileError(path, systemReason(error));
    }
    file.m_file.reset(stream);
    return file;
}

namespace {

// Puts the written file in the target's place: the system's reason when it
// cannot, else nothing.
std::string moveOver(const std::string& temporary, const std::string& target, bool)
{
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return systemReason(errno);
    syncFolderOf(target);
    return {};
}

} // namespace

namespace {

// Makes the folders of `path` that are missing, private as the leaf will be;
// folders that are there are left as they are.
Result<void> makeMissing(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return {};
    if (errno != ENOENT)
        return fileError(path, systemReason(errno));
    const std::size_t end = path.find_last_not_of('/');
    const std::size_t slash = end == std::string::npos ? end : path.rfind('/', end);
    if (slash != std::string::npos && slash > 0) {
        if (Result<void> parent = makeMissing(path.substr(0, slash)); !parent)
            return parent;
    }
    if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return fileError(path, systemReason(errno));
    return {};
}

void removeThenEnd(int signal)
{
    removeLiveTemporaries();
    // The handler was reset on entry: once it returns, the signal ends the
    // program as it would have.
    ::raise(signal);
}

} // namespace

Result<void> makePrivateFolder(const std::string& path)
{
    if (Result<void> made = makeMissing(path); !made)
        return made;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fileError(path, systemReason(errno));
    if (!S_ISDIR(status.st_mode))
        return fileError(path, systemReason(ENOTDIR));
    if ((status.st_mode & 0777) != S_IRWXU && ::chmod(path.c_str(), S_IRWXU) != 0)
        return fileError(path,
                         "ほかのユーザーから読めないようにできません: " + systemReason(errno));
    return {};
}

void removeTemporaryFilesOnInterrupt()
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeThenEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

#endif

Result<void> AtomicFile::commit()
{
    if (!m_file)
        return fileError(m_path, "already written");
    const int error = finishWriting(m_file.release());
    const std::string reason =
        error != 0 ? systemReason(error) : moveOver(m_temporary, m_target, m_targetExists);
    if (!reason.empty())
        removeNative(nativeName(m_temporary).c_str());
    releaseSlot(m_slot);
    m_temporary.clear();
    if (!reason.empty())
        return fileError(m_path, reason);
    return {};
}

void AtomicFile::cancel()
{
    if (!m_file)
        return;
    m_file.reset();
    removeNative(nativeName(m_temporary).c_str());
    releaseSlot(m_slot);
    m_temporary.clear();
}

TemporaryName::TemporaryName(TemporaryName&& other) noexcept
    : m_path(std::move(other.m_path)), m_slot(other.m_slot)
{
    other.m_path.clear();
    other.m_slot = -1;
}

TemporaryName& TemporaryName::operator=(TemporaryName&& other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::move(other.m_path);
        m_slot = other.m_slot;
        other.m_path.clear();
        other.m_slot = -1;
    }
    return *this;
}

TemporaryName::~TemporaryName()
{
    remove();
}

void TemporaryName::remove()
{
    if (m_path.empty())
        return;
    removeNative(nativeName(m_path).c_str());
    releaseSlot(m_slot);
    m_path.clear();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_file(std::move(other.m_file)), m_path(std::move(other.m_path)),
      m_target(std::move(other.m_target)), m_temporary(std::move(other.m_temporary)),
      m_targetExists(other.m_targetExists), m_slot(other.m_slot)
{
    other.m_slot = -1;
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_file = std::move(other.m_file);
        m_path = std::move(other.m_path);
        m_target = std::move(other.m_target);
        m_temporary = std::move(other.m_temporary);
        m_targetExists = other.m_targetExists;
        m_slot = other.m_slot;
        other.m_slot = -1;
    }
    return *this;
}

AtomicFile::~AtomicFile()
{
    cancel();
}

Result<void> writeFileWhole(const std::string& path, std::string_view bytes, FileAccess access)
{
    Result<AtomicFile> file = AtomicFile::open(path, access);
    if (!file)
        return file.error();
    if (!bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) != bytes.size())
        return fileError(path, systemReason(errno));
    return file->commit();
}

} // namespace tallivo::batch
