#pragma once

// Streams over bytes in memory for the reader and writer tests, through a
// temporary file, which every platform has (memory streams are not portable).

#include <cstdio>
#include <string>
#include <string_view>

namespace tallivo::test {

// A stream positioned at the start of `bytes`; the caller closes it.
inline std::FILE* streamOf(std::string_view bytes)
{
    std::FILE* file = std::tmpfile();
    if (!file)
        return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

// What `write` writes to a stream.
template <typename Write> std::string captured(Write write)
{
    std::FILE* file = std::tmpfile();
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
