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

Result<RowSpool> RowSpool::open()
{
    Result<batch::File> file = batch::temporaryFile();
    if (!file)
        return batch::fileError("a temporary file for the rows", file.error().reason);
    return RowSpool(std::move(*file));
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

Result<void> RowSpool::append(const ReportRow& row)
{
    std::FILE* file = m_file.get();
    bool ok = !m_failure && put(file, std::uint64_t(row.input)) &&
              put(file, std::int64_t(row.line)) && put(file, std::int32_t(row.amount)) &&
              put(file, std::uint32_t(row.names.size()));
    for (const std::string& name : row.names)
        ok = ok && putText(file, name);
    ok = ok && putText(file, row.id) && putText(file, row.group);
    ok = ok && put(file, row.pieces.counts) && put(file, row.fromBank.counts) &&
         put(file, row.bank) && put(file, std::int32_t(row.transfer)) &&
         put(file, std::uint8_t(row.envelope));
    if (!ok)
        fail();
    return status();
}

bool RowSpool::rewind()
{
    if (m_failure || std::fflush(m_file.get()) != 0 || std::fseek(m_file.get(), 0, SEEK_SET) != 0)
        return fail();
    return true;
}

bool RowSpool::next(ReportRow& row)
{
    std::FILE* file = m_file.get();
    std::uint64_t input = 0;
    std::int64_t line = 0;
    std::int32_t amount = 0;
    std::uint32_t names = 0;
    if (m_failure || !get(file, input))
        return false; // the end
    if (!get(file, line) || !get(file, amount) || !get(file, names))
        return fail();
    row.input = std::size_t(input);
    row.line = long(line);
    row.amount = amount;
    row.names.resize(names);
    for (std::string& name : row.names) {
        if (!getText(file, name))
            return fail();
    }
    if (!getText(file, row.id) || !getText(file, row.group) || !get(file, row.pieces.counts) ||
        !get(file, row.fromBank.counts) || !get(file, row.bank))
        return fail();
    std::int32_t transfer = 0;
    std::uint8_t envelope = 1;
    if (!get(file, transfer) || !get(file, envelope))
        return fail();
    row.transfer = transfer;
    row.envelope = envelope != 0;
    return true;
}

} // namespace tallivo::cli
