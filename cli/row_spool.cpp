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
template <typename T> void put(std::vector<char>& out, const T& value)
{
    const std::size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}

void putText(std::vector<char>& out, const std::string& text)
{
    put(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

RowSpool::RowSpool() : m_file(std::tmpfile())
{
    if (!m_file)
        m_error = std::string("a temporary file for the rows: ") + std::strerror(errno);
    m_buffer.reserve(kBlock + 4096);
}

RowSpool::~RowSpool()
{
    if (m_file)
        std::fclose(m_file);
}

bool RowSpool::fail()
{
    if (m_error.empty())
        m_error = std::string("the temporary file of the rows: ") + std::strerror(errno);
    return false;
}

bool RowSpool::flush()
{
    if (m_buffer.empty())
        return true;
    const bool written =
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
    m_buffer.clear();
    return written || fail();
}

bool RowSpool::append(const ReportRow& row)
{
    if (!m_file || m_reading)
        return false;
    m_maxima.see(row);
    put(m_buffer, std::uint64_t(row.input));
    put(m_buffer, std::int64_t(row.line));
    put(m_buffer, std::int32_t(row.amount));
    put(m_buffer, std::uint32_t(row.names.size()));
    for (const std::string& name : row.names)
        putText(m_buffer, name);
    putText(m_buffer, row.id);
    putText(m_buffer, row.group);
    put(m_buffer, row.pieces.counts);
    put(m_buffer, row.fromBank.counts);
    put(m_buffer, row.bank);
    return m_buffer.size() < kBlock || flush();
}

bool RowSpool::rewind()
{
    if (!m_file || (!m_reading && !flush()) || std::fflush(m_file) != 0 ||
        std::fseek(m_file, 0, SEEK_SET) != 0)
        return fail();
    m_reading = true;
    m_buffer.clear();
    m_at = 0;
    return true;
}

bool RowSpool::fill(std::size_t size)
{
    if (m_buffer.size() - m_at >= size)
        return true;
    // What is left of the buffer moves to its front, and a block follows it.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_at));
    m_at = 0;
    while (m_buffer.size() < size) {
        const std::size_t had = m_buffer.size();
        m_buffer.resize(had + std::max(kBlock, size - had));
        const std::size_t got = std::fread(m_buffer.data() + had, 1, m_buffer.size() - had, m_file);
        m_buffer.resize(had + got);
        if (got == 0)
            return false;
    }
    return true;
}

bool RowSpool::next(ReportRow& row)
{
    if (!m_file || !m_reading)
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
        if (std::ferror(m_file))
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
    return true;
}

} // namespace tallivo::cli
