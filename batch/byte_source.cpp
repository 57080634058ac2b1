#include "batch/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

FileBytes::FileBytes(std::FILE* file) : m_file(file), m_buffer(new char[kChunk]) {}

std::uint64_t FileBytes::size()
{
#ifdef _WIN32
    const bool atEnd = _fseeki64(m_file, 0, SEEK_END) == 0;
    const __int64 size = atEnd ? _ftelli64(m_file) : -1;
#else
    const bool atEnd = fseeko(m_file, 0, SEEK_END) == 0;
    const off_t size = atEnd ? ftello(m_file) : -1;
#endif
    std::rewind(m_file);
    return size < 0 ? 0 : std::uint64_t(size);
}

bool FileBytes::rewind(std::string& error)
{
    std::clearerr(m_file);
    if (seekTo(m_file, 0))
        return true;
    error = std::strerror(errno);
    return false;
}

std::string_view FileBytes::next(std::string& error)
{
    const std::size_t got = std::fread(m_buffer.get(), 1, kChunk, m_file);
    if (got == 0 && std::ferror(m_file))
        error = std::strerror(errno);
    return {m_buffer.get(), got};
}

std::string_view MemoryBytes::next(std::string&)
{
    const std::size_t length = std::min(kChunk, m_bytes.size() - m_at);
    const std::string_view piece = m_bytes.substr(m_at, length);
    m_at += length;
    return piece;
}

} // namespace tallivo::batch
