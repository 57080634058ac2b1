#pragma once

// A disk that fills up mid-write, for the tests of writers that must leave
// the old file as it was: while one of these lives, files this process writes
// may grow to `bytes` and no further (RLIMIT_FSIZE), and a write beyond fails
// (EFBIG) instead of raising SIGXFSZ. Windows has no such limit: there
// kFileSizeLimits is false and a test that needs one skips.

#include <cstdint>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace tallivo::test {

#ifdef _WIN32

inline constexpr bool kFileSizeLimits = false;

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t) {}
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

#else

inline constexpr bool kFileSizeLimits = true;

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_before;
        limited.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_before {};
    void (*m_signal)(int) = SIG_DFL;
};

#endif

} // namespace tallivo::test
