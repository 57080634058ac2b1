#pragma once

// Streams over bytes in memory for the reader and writer tests, through a
// temporary file, which every platform has (memory streams are not portable).

#include "batch/file_io.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tallivo::test {

// A file that goes when it is closed; the caller closes it.
inline std::FILE* temporaryFile()
{
    Result<batch::File> file = batch::temporaryFile();
    return file ? file->release() : nullptr;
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
    Result<batch::File> file = batch::temporaryFile();
    if (!file)
        return {};
    write(file->get());
    std::fflush(file->get());
    std::rewind(file->get());
    Result<std::string> bytes = batch::readAll(file->get(), "captured", std::size_t(-1));
    return bytes ? std::move(*bytes) : std::string();
}

} // namespace tallivo::test
