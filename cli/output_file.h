#pragma once

// Files as the command opens them: inputs by their UTF-8 names, and the
// output written beside its target and renamed over it only when the whole
// report was written, so a failed run leaves the old file as it was.

#include <cstdio>
#include <string>

namespace tallivo::cli {

// Null with `error` set when the file cannot be opened.
std::FILE* openForReading(const std::string& path, std::string& error);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A new temporary file beside `path`; null with `error` set when it
    // cannot be made.
    std::FILE* open(const std::string& path, std::string& error);
    // Flushes it to the disk and renames it over the target.
    bool commit(std::string& error);

private:
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temporary;
};

} // namespace tallivo::cli
