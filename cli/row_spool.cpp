#include "cli/row_spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tallivo::cli {
namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;

// Rows are written as they are held: fixed-width numbers and length-prefixed
// names, in this machine's byte order (the file never leaves this run).
template <typename T> char* put(char* out, const T& value)
{
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

char* putText(char* out, const std::string& text)
{
    out = put(out, std::uint32_t(text.size()));
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

std::size_t sizeOf(const ReportRow& row)
{
    std::size_t size = sizeof(std::uint64_t) + sizeof(std::int64_t) + sizeof(std::int32_t) +
                       sizeof(std::uint32_t) + 2 * sizeof(std::uint32_t) + row.id.size() +
                       row.group.size() + 2 * sizeof(row.pieces.counts) + sizeof(row.bank) +
                       sizeof(std::int32_t) + sizeof(std::uint8_t);
    for (const std::string& name : row.names)
        size += sizeof(std::uint32_t) + name.size();
    return size;
}

} // namespace

Result<RowSpool> RowSpool::open(bool noteWidths)
{
    Result<batch::File> file = batch::temporaryFile();
    if (!file)
        return batch::fileError("a temporary file for the rows", file.error().reason);
    return RowSpool(std::move(*file), noteWidths);
}

RowSpool::RowSpool(batch::File file, bool noteWidths)
    : m_file(std::move(file)), m_noteWidths(noteWidths)
{
    m_buffer.reserve(kBlock + 4096);
}

bool RowSpool::fail()
{
    if (!m_failure)
        m_failure = batch::fileError("the temporary file of the rows", std::strerror(errno));
    return false;
}

Result<void> RowSpool::status() const
{
    if (m_failure)
        return *m_failure;
    return {};
}

bool RowSpool::flush()
{
    if (m_buffer.empty())
        return true;
    const bool written =
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file.get()) == m_buffer.size();
    m_buffer.clear();
    return written || fail();
}

Result<void> RowSpool::append(const ReportRow& row)
{
    if (m_failure || m_reading) {
        fail();
        return status();
    }
    if (m_noteWidths)
        m_maxima.see(row);
    const std::size_t size = sizeOf(row);
    if (m_buffer.size() + size > kBlock && !flush())
        return status();
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + size);
    char* out = m_buffer.data() + at;
    out = put(out, std::uint64_t(row.input));
    out = put(out, std::int64_t(row.line));
    out = put(out, std::int32_t(row.amount));
    out = put(out, std::uint32_t(row.names.size()));
    for (const std::string& name : row.names)
        out = putText(out, name);
    out = putText(out, row.id);
    out = putText(out, row.group);
    out = put(out, row.pieces.counts);
    out = put(out, row.fromBank.counts);
    out = put(out, row.bank);
    out = put(out, std::int32_t(row.transfer));
    put(out, std::uint8_t(row.envelope));
    return {};
}

bool RowSpool::rewind()
{
    if (m_failure || (!m_reading && !flush()) || std::fflush(m_file.get()) != 0 ||
        std::fseek(m_file.get(), 0, SEEK_SET) != 0)
        return fail();
    m_reading = true;
    m_buffer.clear();
    m_at = 0;
    return true;
}

bool RowSpool::refill(std::size_t size)
{
    // What is left of the buffer moves to its front, and a block follows it.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_at));
    m_at = 0;
    while (m_buffer.size() < size) {
        const std::size_t had = m_buffer.size();
        m_buffer.resize(had + std::max(kBlock, size - had));
        const std::size_t got =
            std::fread(m_buffer.data() + had, 1, m_buffer.size() - had, m_file.get());
        m_buffer.resize(had + got);
        if (got == 0)
            return false;
    }
    return true;
}

bool RowSpool::next(ReportRow& row)
{
    if (m_failure || !m_reading)
        return false;
    auto get = [this](auto& value) {
        if (!fill(sizeof value))
            return false;
        std::memcpy(&value, m_buffer.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    };
    auto getText = [&](std::string& text) {
        std::uint32_t size = 0;
        if (!get(size) || !fill(size))
            return false;
        text.assign(m_buffer.data() + m_at, size);
        m_at += size;
        return true;
    };
    std::uint64_t input = 0;
    std::int64_t line = 0;
    std::int32_t amount = 0;
    std::uint32_t names = 0;
    if (!get(input)) {
        if (std::ferror(m_file.get()))
            return fail();
        return false; // the end
    }
    if (!get(line) || !get(amount) || !get(names))
        return fail();
    row.input = std::size_t(input);
    row.line = long(line);
    row.amount = amount;
    row.names.resize(names);
    for (std::string& name : row.names) {
        if (!getText(name))
            return fail();
    }
    if (!getText(row.id) || !getText(row.group) || !get(row.pieces.counts) ||
        !get(row.fromBank.counts) || !get(row.bank))
        return fail();
    std::int32_t transfer = 0;
    std::uint8_t envelope = 1;
    if (!get(transfer) || !get(envelope))
        return fail();
    row.transfer = transfer;
    row.envelope = envelope != 0;
    return true;
}

} // namespace tallivo::cli
