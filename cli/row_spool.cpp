/*
 * Packs report rows into byte blocks, kept in memory first and in a temporary file once the limit
 * is reached, and unpacks them again in the order they came. Rows go in through append, then
 * rewind ends the writing for good and next hands them out; a further rewind starts another pass.
 * Writer and reader each remember the last input and line from the same starting point, so a row's
 * place can be left out only because rows are read one after another from the first. The order and
 * sizes of the fields in append, boundOf and next must agree. The first failure stops both sides
 * and stays readable through status.
 */
#include "cli/row_spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tallivo::cli {
namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;

// A row is a byte of flags, then its place when it does not follow the row
// before, its amount, its names (each its length, its width when noted, its
// bytes), and what the flags say it has besides. Numbers are in this
// machine's byte order (the spool never leaves this run).
enum Flag : std::uint8_t {
    kPlace = 1 << 0,         // its input and line, not the last row's next
    kGreedy = 1 << 1,        // its pieces are breakDownAmount(amount, true)'s
    kGreedyNoNisen = 1 << 2, // ... or breakDownAmount(amount, false)'s
    kFromBank = 1 << 3,
    kBank = 1 << 4,
    kTransfer = 1 << 5,
    kNoEnvelope = 1 << 6,
    // This takes the last bit of the flags byte, so one more flag would need a wider field in
    // append, next and boundOf.
    kCells = 1 << 7, // a 社員番号 or a 所属
};

// A varint carries 7 bits a byte, so 64 bits need at most 10 bytes.
constexpr std::size_t kMostVarint = 10;

template <typename T> char* put(char* out, const T& value)
{
    // Copied rather than assigned through a cast pointer, since fields follow one another without
    // padding and may lie at an unaligned address.
    std::memcpy(out, &value, sizeof value);
    return out + sizeof value;
}

// Writes the low 7 bits first, with the high bit set on every byte but the last. 300 becomes 0xAC
// 0x02: 0x2C with the high bit, then 300 >> 7 = 2.
char* putVarint(char* out, std::uint64_t value)
{
    while (value >= 0x80) {
        *out++ = char(value | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

char* putText(char* out, const std::string& text)
{
    out = putVarint(out, text.size());
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

template <typename T> const char* get(const char* at, T& value)
{
    std::memcpy(&value, at, sizeof value);
    return at + sizeof value;
}

// Undoes putVarint: 0xAC 0x02 gives 0x2C + (2 << 7) = 300. There is no end pointer to stop at, so
// it relies on standing at the start of a complete varint.
const char* getVarint(const char* at, std::uint64_t& value)
{
    value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (byte < 0x80)
            return at;
    }
}

const char* getText(const char* at, std::string& text)
{
    std::uint64_t size = 0;
    at = getVarint(at, size);
    text.assign(at, std::size_t(size));
    return at + size;
}

// The same counts (compared inline: the library's memcmp costs more for ten).
bool sameCounts(const AmountBreakdown& a, const AmountBreakdown& b)
{
    bool same = true;
    for (int slot = 0; slot < kSlotCount; ++slot)
        same &= a.counts[std::size_t(slot)] == b.counts[std::size_t(slot)];
    return same;
}

// The most bytes `row` can take with `names`.
std::size_t boundOf(const ReportRow& row, std::span<const std::string> names)
{
    // The terms follow append's fields, each at its largest, whether or not the row will have it.
    // append writes without checking for room, so a field added there must be counted here too.
    std::size_t size = 1 + kMostVarint + sizeof(std::int64_t) + sizeof(std::int32_t) + kMostVarint +
                       2 * sizeof(AmountBreakdown::counts) + 1 + sizeof(std::int32_t) +
                       2 * kMostVarint + row.id.size() + row.group.size();
    for (const std::string& name : names)
        size += 2 * kMostVarint + name.size();
    return size;
}

} // namespace

Result<RowSpool> RowSpool::open(bool noteWidths, std::size_t memoryLimit)
{
    Result<batch::File> file = batch::temporaryFile();
    if (!file)
        return batch::fileError("a temporary file for the rows", file.error().reason);
    return RowSpool(std::move(*file), noteWidths, memoryLimit);
}

RowSpool::RowSpool(batch::File file, bool noteWidths, std::size_t memoryLimit)
    : m_file(std::move(file)), m_memoryLimit(memoryLimit), m_noteWidths(noteWidths)
{
}

bool RowSpool::fail()
{
    // Only the first failure is kept, with errno as the failed call left it; no other library call
    // should come between that call and this one.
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

bool RowSpool::spill(Block& block)
{
    // Each block goes to the file as its length and its bytes, and comes back
    // whole: a row never lies across two reads.
    m_spilled = true;
    if (block.used == 0)
        return true;
    const std::uint64_t used = block.used;
    const bool written = std::fwrite(&used, sizeof used, 1, m_file.get()) == 1 &&
                         std::fwrite(block.bytes.get(), 1, block.used, m_file.get()) == block.used;
    block.used = 0;
    return written || fail();
}

RowSpool::Block* RowSpool::roomFor(std::size_t size)
{
    // The back block takes rows until one might not fit; the bytes left over at its end stay
    // unused.
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= size)
        return &m_blocks.back();
    // Blocks of a mebibyte (smaller under a small limit), or a row's own.
    const std::size_t capacity = std::max(std::min(kBlock, m_memoryLimit / 4 + 1), size);
    // With the default limit of 64 MiB, 64 blocks of 1 MiB fit. When a 65th is wanted, the 64th is
    // written out and reused for all later rows, while the first 63 stay in memory. Rows thus keep
    // their order: memory blocks first, then the file.
    if (m_spilled || (!m_blocks.empty() && m_memory + capacity > m_memoryLimit)) {
        // From here on the last block gathers the rows for the file.
        Block& last = m_blocks.back();
        if (!spill(last))
            return nullptr;
        // The block has just been emptied, so its buffer can be replaced without losing a row.
        // This may take the memory past the limit by what one large row needs.
        if (last.capacity < size) {
            m_memory += size - last.capacity;
            last.bytes = std::make_unique<char[]>(size);
            last.capacity = size;
        }
        return &last;
    }
    m_blocks.push_back({std::make_unique<char[]>(capacity), capacity, 0});
    m_memory += capacity;
    return &m_blocks.back();
}

Result<void> RowSpool::append(const ReportRow& row, std::span<const std::string> names)
{
    // Once rewind has begun the reading, an append counts as a failure of the spool, which ends
    // the reads as well.
    if (m_failure || m_reading) {
        fail();
        return status();
    }
    Block* block = roomFor(boundOf(row, names));
    if (!block)
        return status();
    // The first byte is held back for the flags, which are known only when the rest of the row has
    // been written.
    char* const start = block->bytes.get() + block->used;
    char* out = start + 1;
    std::uint8_t flags = 0;
    if (row.input != m_lastInput || row.line != m_lastLine + 1) {
        flags |= kPlace;
        out = putVarint(out, row.input);
        out = put(out, std::int64_t(row.line));
    }
    m_lastInput = row.input;
    m_lastLine = row.line;
    // Amounts, here and for the transfer below, are kept in 32 bits and must fit in them.
    out = put(out, std::int32_t(row.amount));
    out = putVarint(out, names.size());
    if (m_noteWidths) {
        // Each name is measured once, for the column's width and its own.
        m_shown.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            m_shown[i] = shownName(names[i]);
        // Measured from `names`, which may differ from row.names; m_shown is a member so that its
        // storage serves row after row.
        m_maxima.see(row, m_shown);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        out = putVarint(out, names[i].size());
        // Width and asIs share one number, asIs in the lowest bit: width 12 shown as it is gives
        // 25.
        if (m_noteWidths)
            out = putVarint(out, std::uint64_t(m_shown[i].width) << 1 | (m_shown[i].asIs ? 1 : 0));
        std::memcpy(out, names[i].data(), names[i].size());
        out += names[i].size();
    }
    // Greedy pieces are not stored but worked out again from the amount in next, so
    // breakDownAmount must give the same answer both times.
    if (sameCounts(row.pieces, breakDownAmount(row.amount, true))) {
        flags |= kGreedy;
    } else if (sameCounts(row.pieces, breakDownAmount(row.amount, false))) {
        flags |= kGreedyNoNisen;
    } else {
        out = put(out, row.pieces.counts);
    }
    if (!sameCounts(row.fromBank, AmountBreakdown{})) {
        flags |= kFromBank;
        out = put(out, row.fromBank.counts);
    }
    if (row.bank != BankReason::None) {
        flags |= kBank;
        out = put(out, std::uint8_t(row.bank));
    }
    if (row.transfer != 0) {
        flags |= kTransfer;
        out = put(out, std::int32_t(row.transfer));
    }
    if (!row.envelope)
        flags |= kNoEnvelope;
    if (!row.id.empty() || !row.group.empty()) {
        flags |= kCells;
        out = putText(out, row.id);
        out = putText(out, row.group);
    }
    *start = char(flags);
    // Only now does the row count as part of the block, by the bytes it really took and not by its
    // bound.
    block->used += std::size_t(out - start);
    return {};
}

bool RowSpool::rewind()
{
    if (m_failure)
        return false;
    // Done on the first rewind only: the rows still gathered in the last block must reach the file
    // before it is read, and the flush brings out write errors that buffering had hidden.
    if (!m_reading && m_spilled) {
        if (!spill(m_blocks.back()) || std::fflush(m_file.get()) != 0)
            return fail();
        // The last block held the file's rows; it reads them back now.
        m_fromFile = std::move(m_blocks.back());
        m_blocks.pop_back();
    }
    if (m_spilled && std::fseek(m_file.get(), 0, SEEK_SET) != 0)
        return fail();
    m_reading = true;
    m_block = 0;
    m_inFile = false;
    m_at = m_end = nullptr;
    // The same start as the writer's m_lastInput and m_lastLine; without this reset, a second pass
    // would number the rows on from the first.
    m_readInput = 0;
    m_readLine = 0;
    return true;
}

bool RowSpool::nextBlock()
{
    if (!m_inFile && m_block < m_blocks.size()) {
        const Block& block = m_blocks[m_block++];
        m_at = block.bytes.get();
        m_end = m_at + block.used;
        return true;
    }
    if (!m_spilled)
        return false;
    m_inFile = true;
    std::uint64_t used = 0;
    // Running out of file here, between blocks, is the normal end of the rows; only a read error
    // counts as a failure.
    if (std::fread(&used, sizeof used, 1, m_file.get()) != 1)
        return std::ferror(m_file.get()) ? fail() : false;
    if (m_fromFile.capacity < used) {
        m_fromFile.bytes = std::make_unique<char[]>(std::size_t(used));
        m_fromFile.capacity = std::size_t(used);
    }
    if (std::fread(m_fromFile.bytes.get(), 1, std::size_t(used), m_file.get()) != used) {
        if (!std::ferror(m_file.get()))
            errno = EIO; // cut short: another program's doing
        return fail();
    }
    m_at = m_fromFile.bytes.get();
    m_end = m_at + used;
    return true;
}

bool RowSpool::next(ReportRow& row)
{
    if (m_failure || !m_reading)
        return false;
    // A loop, so that the state after rewind, where both pointers are null, and a block without
    // rows both lead on to the next block.
    while (m_at == m_end) {
        if (!nextBlock())
            return false;
    }
    const char* at = m_at;
    const auto flags = static_cast<std::uint8_t>(*at++);
    if (flags & kPlace) {
        std::uint64_t input = 0;
        std::int64_t line = 0;
        at = getVarint(at, input);
        at = get(at, line);
        m_readInput = std::size_t(input);
        m_readLine = long(line);
    } else {
        ++m_readLine;
    }
    row.input = m_readInput;
    row.line = m_readLine;
    std::int32_t amount = 0;
    at = get(at, amount);
    row.amount = amount;
    std::uint64_t names = 0;
    at = getVarint(at, names);
    // The caller may pass the same row each time: resizing keeps the strings' storage, but every
    // field must then be set or cleared below, or the previous row's values would show through.
    row.names.resize(std::size_t(names));
    row.shownNames.resize(m_noteWidths ? std::size_t(names) : 0);
    for (std::size_t i = 0; i < row.names.size(); ++i) {
        std::uint64_t size = 0;
        at = getVarint(at, size);
        if (m_noteWidths) {
            std::uint64_t shown = 0;
            at = getVarint(at, shown);
            row.shownNames[i] = {int(shown >> 1), (shown & 1) != 0};
        }
        row.names[i].assign(at, std::size_t(size));
        at += size;
    }
    if (flags & kGreedy)
        row.pieces = breakDownAmount(amount, true);
    else if (flags & kGreedyNoNisen)
        row.pieces = breakDownAmount(amount, false);
    else
        at = get(at, row.pieces.counts);
    row.fromBank = {};
    if (flags & kFromBank)
        at = get(at, row.fromBank.counts);
    // A row without kBank reads as 0, which must therefore be the value of BankReason::None.
    std::uint8_t bank = 0;
    if (flags & kBank)
        at = get(at, bank);
    row.bank = BankReason(bank);
    std::int32_t transfer = 0;
    if (flags & kTransfer)
        at = get(at, transfer);
    row.transfer = transfer;
    row.envelope = !(flags & kNoEnvelope);
    if (flags & kCells) {
        at = getText(at, row.id);
        at = getText(at, row.group);
    } else {
        row.id.clear();
        row.group.clear();
    }
    m_at = at;
    return true;
}

} // namespace tallivo::cli
