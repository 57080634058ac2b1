#pragma once

// Streams over bytes in memory for the reader and writer tests, through a
// temporary file, which every platform has (memory streams are not portable).

#include <cstdio>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tallivo::test {

// A file that goes when it is closed.
inline std::FILE* temporaryFile()
{
#ifdef _WIN32
    // Windows' tmpfile() makes its file in the root of the current drive,
    // which only an administrator may write to; the user's own temporary
    // folder serves instead.
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tlv", 0, name) == 0)
        return nullptr;
    return _wfopen(name, L"w+bD");
#else
    return std::tmpfile();
#endif
}

// A stream positioned at the start of `bytes`; the caller closes it.
inline std::FILE* streamOf(std::string_view bytes)
{
    std::FILE* file = temporaryFile();
    if (!file)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// What `write` writes to a stream.
template <typename Write> std::string captured(Write write)
{
    std::FILE* file = temporaryFile();
    if (!file)
        return {};
    write(file);
    std::fflush(file);
    std::string bytes;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

} // namespace tallivo::test
