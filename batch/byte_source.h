#pragma once

// Where a reader's bytes come from: a file (or the command's spool of its
// standard input), or text already in memory (a paste). The payroll reader
// looks at all of its input before its rows, so a source is read from its
// start as often as a pass needs; a source that holds all of its bytes at
// once (a paste, a mapped file) hands them out whole, and a second look at
// them costs no read.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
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
    // All of the bytes at once, valid as long as the source, when it holds
    // them so; nothing when they come only a piece at a time.
    virtual std::optional<std::string_view> whole() { return std::nullopt; }
    // A pass over whole() has read the bytes before `upTo` and may read them
    // again in a later pass only: a mapped file lets their memory go.
    virtual void release(std::uint64_t /*upTo*/) {}
};

// A seekable stream, read a mebibyte at a time; the caller opens and closes it.
// Mapped, a regular file is read in place (where the system maps files): no
// copy into a buffer and no read for a second pass; the pages a pass is done
// with are let go, so memory stays flat. A program that maps a file
// must not be surprised by the file shrinking under it (the system then
// signals a bus error on the bytes that went), so only the command, which
// says so and stops, asks for it.
class FileBytes final : public ByteSource {
public:
    enum class Access { Read, Map };
    explicit FileBytes(std::FILE* file, Access access = Access::Read);
    ~FileBytes() override;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::uint64_t size() override;
    bool rewind(std::string& error) override;
    std::string_view next(std::string& error) override;
    std::optional<std::string_view> whole() override;
    void release(std::uint64_t upTo) override;

private:
    std::FILE* m_file;
    std::unique_ptr<char[]> m_buffer;
    Access m_access;
    bool m_mapTried = false;
    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    bool m_mapped = false; // m_map/m_mapSize hold the file (an empty one maps to nothing)
    std::size_t m_mapAt = 0;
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
    std::optional<std::string_view> whole() override { return m_bytes; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

} // namespace tallivo::batch
