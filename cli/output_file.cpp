/*
 * Opens inputs for binary reading and writes output through a temporary file that takes the
 * target's name only at commit. A caller opens an OutputFile, writes through the returned stream
 * without closing it, then calls commit once, which needs a successful open. A non-null m_file
 * marks unfinished output, which the destructor closes and deletes.
 */
#include "cli/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tallivo::cli {
namespace {

std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

} // namespace

std::FILE* openForReading(const std::string& path, std::string& error)
{
#ifdef _WIN32
    std::FILE* file = _wfopen(pathOf(path).c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file)
        error = std::strerror(errno);
    return file;
}

OutputFile::~OutputFile()
{
    if (m_file) {
        std::fclose(m_file);
        std::error_code ignored;
        std::filesystem::remove(pathOf(m_temporary), ignored);
    }
}

std::FILE* OutputFile::open(const std::string& path, std::string& error)
{
    m_target = path;
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !m_file; ++attempt) {
        // In the target's own directory, so the rename in commit stays within one filesystem.
        m_temporary = path + ".tmp-" + std::to_string(random() % 1000000000u);
        // "x": never an existing file, even one made a moment ago by another run.
#ifdef _WIN32
        m_file = _wfopen(pathOf(m_temporary).c_str(), L"wbx");
#else
        m_file = std::fopen(m_temporary.c_str(), "wbx");
#endif
        // Only a name clash earns another random name, 16 tries at most; a missing directory would
        // fail each time.
        if (!m_file && errno != EEXIST)
            break;
    }
    if (!m_file)
        error = std::strerror(errno);
    return m_file;
}

bool OutputFile::commit(std::string& error)
{
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
#ifdef _WIN32
    ok = ok && _commit(_fileno(m_file)) == 0;
#else
    // fflush only hands the data to the system, so fsync comes after it and before the rename.
    ok = ok && fsync(fileno(m_file)) == 0;
#endif
    if (!ok)
        error = std::strerror(errno);
    // Closes even after a failure; testing ok last keeps the first error's message.
    if (std::fclose(m_file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    m_file = nullptr;
    std::error_code renamed;
    if (ok)
        std::filesystem::rename(pathOf(m_temporary), pathOf(m_target), renamed);
    if (ok && renamed) {
        error = renamed.message();
        ok = false;
    }
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(pathOf(m_temporary), ignored);
    }
    return ok;
}

} // namespace tallivo::cli
