/*
 * Hands out the bytes of a file or of memory in pieces of at most 1 MiB. FileBytes tries once to
 * map a regular file if asked to, and otherwise reads into its own buffer, where each piece lasts
 * only until the next call. An empty piece ends a pass; for a file being read it can also mean a
 * failure, which then sets the error text.
 */
#include "batch/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallivo::batch {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Seeks past 2 GiB on every platform.
bool seekTo(std::FILE* file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

} // namespace

FileBytes::FileBytes(std::FILE* file, Access access)
    : m_file(file), m_buffer(new char[kChunk]), m_access(access)
{
}

FileBytes::~FileBytes()
{
#ifndef _WIN32
    if (m_map)
        munmap(m_map, m_mapSize);
#endif
}

std::optional<std::string_view> FileBytes::whole()
{
    if (m_access == Access::Map && !m_mapTried) {
        m_mapTried = true;
#ifndef _WIN32
        struct stat status;
        const int fd = fileno(m_file);
        if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
            std::uint64_t(status.st_size) <= SIZE_MAX) {
            m_mapSize = std::size_t(status.st_size);
            // mmap() refuses a length of zero, so an empty file counts as mapped with a null
            // pointer, and whole() returns an empty view.
            if (m_mapSize == 0) {
                m_mapped = true;
            } else {
                void* map = mmap(nullptr, m_mapSize, PROT_READ, MAP_PRIVATE, fd, 0);
                if (map != MAP_FAILED) {
                    m_map = map;
                    m_mapped = true;
                    madvise(map, m_mapSize, MADV_SEQUENTIAL);
                }
            }
        }
#endif
    }
    if (!m_mapped)
        return std::nullopt;
    return std::string_view(static_cast<const char*>(m_map), m_map ? m_mapSize : 0);
}

void FileBytes::release(std::uint64_t upTo)
{
#ifndef _WIN32
    // Whole pages only; the file's pages stay in the system's cache, and a
    // later pass finds them there.
    const auto page = std::uint64_t(sysconf(_SC_PAGESIZE));
    // Rounds down to a page boundary: with pages of 4096 bytes, 10000 becomes 8192. Views into
    // released pages stay valid, as the system fetches the bytes again when they are touched.
    const std::uint64_t end = std::min<std::uint64_t>(upTo, m_mapSize) / page * page;
    if (m_map && end > 0)
        madvise(m_map, std::size_t(end), MADV_DONTNEED);
#else
    (void)upTo;
#endif
}

std::uint64_t FileBytes::size()
{
    if (whole())
        return m_mapSize;
#ifdef _WIN32
    const bool atEnd = _fseeki64(m_file, 0, SEEK_END) == 0;
    const __int64 size = atEnd ? _ftelli64(m_file) : -1;
#else
    const bool atEnd = fseeko(m_file, 0, SEEK_END) == 0;
    const off_t size = atEnd ? ftello(m_file) : -1;
#endif
    // Without a mapping, measuring moves the file position to the start, so a call in the middle
    // of a pass would begin it again. Input that cannot seek gives 0.
    std::rewind(m_file);
    return size < 0 ? 0 : std::uint64_t(size);
}

bool FileBytes::rewind(std::string& error)
{
    m_mapAt = 0;
    if (m_mapped)
        return true;
    std::clearerr(m_file);
    if (seekTo(m_file, 0))
        return true;
    error = std::strerror(errno);
    return false;
}

std::string_view FileBytes::next(std::string& error)
{
    if (const std::optional<std::string_view> bytes = whole()) {
        // substr() shortens the last piece, and at the end of the file it gives an empty one.
        const std::string_view piece = bytes->substr(m_mapAt, kChunk);
        m_mapAt += piece.size();
        return piece;
    }
    const std::size_t got = std::fread(m_buffer.get(), 1, kChunk, m_file);
    if (got == 0 && std::ferror(m_file))
        error = std::strerror(errno);
    return {m_buffer.get(), got};
}

std::string_view MemoryBytes::next(std::string&)
{
    // m_at never passes the end, so the subtraction cannot wrap.
    const std::size_t length = std::min(kChunk, m_bytes.size() - m_at);
    const std::string_view piece = m_bytes.substr(m_at, length);
    m_at += length;
    return piece;
}

} // namespace tallivo::batch
