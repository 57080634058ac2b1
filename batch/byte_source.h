#pragma once

// Where a reader's bytes come from: a file (or the command's spool of its
// standard input), or text already in memory (a paste). The payroll reader
// looks at all of its input before its rows, so a source is read from its
// start as often as a pass needs.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tallivo::batch {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // The whole size in bytes, for progress.
    virtual std::uint64_t size() = 0;
    // Goes back to the first byte; false with `error` set when it cannot.
    [[nodiscard]] virtual bool rewind(std::string& error) = 0;
    // The next bytes, valid until the next call; empty at the end, with
    // `error` set when the system could not read.
    virtual std::string_view next(std::string& error) = 0;
};

// A seekable stream, read a mebibyte at a time; the caller opens and closes it.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(std::FILE* file);

    std::uint64_t size() override;
    bool rewind(std::string& error) override;
    std::string_view next(std::string& error) override;

private:
    std::FILE* m_file;
    std::unique_ptr<char[]> m_buffer;
};

// Bytes the caller holds for as long as the source is read; handed out in
// pieces as a file's are, so a long paste still shows progress and cancels.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::string_view bytes) : m_bytes(bytes) {}

    std::uint64_t size() override { return m_bytes.size(); }
    bool rewind(std::string&) override
    {
        m_at = 0;
        return true;
    }
    std::string_view next(std::string& error) override;

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

} // namespace tallivo::batch
