#include "cli/row_spool.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tallivo::cli {
namespace {

// Rows are written as they are held: fixed-width numbers and length-prefixed
// names, in this machine's byte order (the file never leaves this run).
template <typename T> bool put(std::FILE* file, const T& value)
{
    return std::fwrite(&value, sizeof value, 1, file) == 1;
}

template <typename T> bool get(std::FILE* file, T& value)
{
    return std::fread(&value, sizeof value, 1, file) == 1;
}

bool putText(std::FILE* file, const std::string& text)
{
    return put(file, std::uint32_t(text.size())) &&
           std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

bool getText(std::FILE* file, std::string& text)
{
    std::uint32_t size = 0;
    if (!get(file, size))
        return false;
    text.resize(size);
    return std::fread(text.data(), 1, size, file) == size;
}

} // namespace

RowSpool::RowSpool() : m_file(std::tmpfile())
{
    if (!m_file)
        m_error = std::string("a temporary file for the rows: ") + std::strerror(errno);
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

bool RowSpool::append(const ReportRow& row)
{
    if (!m_file)
        return false;
    bool ok = put(m_file, std::uint64_t(row.input)) && put(m_file, std::int64_t(row.line)) &&
              put(m_file, std::int32_t(row.amount)) && put(m_file, std::uint32_t(row.names.size()));
    for (const std::string& name : row.names)
        ok = ok && putText(m_file, name);
    ok = ok && putText(m_file, row.id) && putText(m_file, row.group);
    ok = ok && put(m_file, row.pieces.counts) && put(m_file, row.fromBank.counts) &&
         put(m_file, row.bank) && put(m_file, std::int32_t(row.transfer)) &&
         put(m_file, std::uint8_t(row.envelope));
    return ok || fail();
}

bool RowSpool::rewind()
{
    if (!m_file || std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
        return fail();
    return true;
}

bool RowSpool::next(ReportRow& row)
{
    std::uint64_t input = 0;
    std::int64_t line = 0;
    std::int32_t amount = 0;
    std::uint32_t names = 0;
    if (!m_file || !get(m_file, input))
        return false; // the end
    if (!get(m_file, line) || !get(m_file, amount) || !get(m_file, names))
        return fail();
    row.input = std::size_t(input);
    row.line = long(line);
    row.amount = amount;
    row.names.resize(names);
    for (std::string& name : row.names) {
        if (!getText(m_file, name))
            return fail();
    }
    if (!getText(m_file, row.id) || !getText(m_file, row.group) ||
        !get(m_file, row.pieces.counts) || !get(m_file, row.fromBank.counts) ||
        !get(m_file, row.bank))
        return fail();
    std::int32_t transfer = 0;
    std::uint8_t envelope = 1;
    if (!get(m_file, transfer) || !get(m_file, envelope))
        return fail();
    row.transfer = transfer;
    row.envelope = envelope != 0;
    return true;
}

} // namespace tallivo::cli
