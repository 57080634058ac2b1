// A process that saves counts to a log until it is killed: the other half of
// the test that kills a writer in the middle of saving.
// Usage: history_writer LOG PREFIX START [split]
// Saves records whose notes are PREFIX followed by START, START + 1, ...
// until it is killed. With "split" it writes each line in two halves with a
// pause between them, as a careless writer would: the test must catch the
// torn lines that leaves.

#include "batch/count_history.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace tallivo::batch;

std::string padded(std::string line)
{
    line.resize(kRecordBytes - 1, ' ');
    return line + "\n";
}

bool writeSplit(const std::string& path, const CountRecord& record)
{
#ifdef _WIN32
    (void)path;
    (void)record;
    return false;
#else
    if (access(path.c_str(), F_OK) != 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const std::string header = padded(historyHeader());
        if (fd < 0 || write(fd, header.data(), header.size()) != ssize_t(header.size()))
            return false;
        close(fd);
    }
    const std::string line = padded(formatRecord(record));
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return false;
    const std::size_t half = line.size() / 2;
    bool ok = write(fd, line.data(), half) == ssize_t(half);
    usleep(300);
    ok = ok && write(fd, line.data() + half, line.size() - half) == ssize_t(line.size() - half);
    close(fd);
    return ok;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 2;
    const std::string path = argv[1];
    const std::string prefix = argv[2];
    const long long start = std::atoll(argv[3]);
    const bool split = argc > 4 && std::strcmp(argv[4], "split") == 0;

    CountRecord record;
    record.savedAt = "2026-12-22T18:05:31+09:00";
    for (long long n = start;; ++n) {
        record.note = prefix + std::to_string(n);
        // Figures that differ from one record to the next, so a line spliced
        // from two records would not add up.
        record.pieces = {n % 13, n % 7, 1, n % 31, 14, 63, 22, n % 97, 9, n % 50};
        record.expected = record.totalAmount() - n % 11 + 5;
        record.kept = 30000 <= record.totalAmount() ? 30000 : record.totalAmount();
        record.deposit = record.totalAmount() - *record.kept;
        if (split) {
            if (!writeSplit(path, record))
                return 1;
        } else if (const tallivo::Result<void> appended = appendRecord(path, record); !appended) {
            std::fprintf(stderr, "history_writer: %s\n", appended.error().reason.c_str());
            return 1;
        }
    }
}
