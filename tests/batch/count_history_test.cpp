/*
 * Checks the log of cash counts from writing to reading: a record that was appended must read back
 * equal, and one that could not be is refused before a file exists. evening() supplies a record
 * whose figures all agree, and several tests spoil or vary one copy of it. Further tests cover
 * damaged, edited and earlier logs, the CSV export and the store total. Outside Windows, file
 * permissions are checked too, and two writer processes are killed at random moments, with the log
 * reread after each round and each writer's count carried into the next.
 */
#include "batch/count_history.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#ifndef _WIN32
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// posix_spawn wants the environment passed to it, and POSIX leaves the declaration of this
// variable to the program.
extern char** environ;
#endif

namespace tallivo::batch {
namespace {

namespace fs = std::filesystem;

using test::bytesOf;
using test::TempFolder;

// The figures depend on one another and appendRecord checks them, so change them together. The
// pieces run from 10,000 yen down to 1 yen: 120000 + 30000 + 2000 + 25000 + 7000 + 6300 + 1100 +
// 480 + 45 + 37 = 191962.
CountRecord evening()
{
    CountRecord record;
    record.savedAt = "2026-12-22T18:05:31+09:00";
    record.registerName = "レジ1";
    // The comma and the quotes make the note need quoting in CSV, so a mistake in the escaping
    // would show when the record is read back.
    record.note = "締め, \"夕方\"";
    record.pieces = {12, 6, 1, 25, 14, 63, 22, 48, 9, 37}; // 191,962 yen
    // 30000 + 165400 - 3900 gives the 191500 in expected; the third part is the payouts and is
    // subtracted.
    record.expectedParts = ExpectedCash{30000, 165400, 3900};
    record.expected = 191500;
    record.kept = 30000;
    // What was counted less what is kept: 191962 - 30000.
    record.deposit = 161962;
    // Adds up to kept: 5000 + 2000 + 10000 + 7000 + 4400 + 1050 + 470 + 45 + 35 = 30000. No entry
    // may be larger than the one at the same place in pieces.
    record.keptPieces = PieceCounts{0, 1, 1, 10, 14, 44, 21, 47, 9, 35};
    return record;
}

TEST(CountHistory, RecordsReadBackAsTheyWereSaved)
{
    // Only the time and the pieces are set, so the optional figures have to read back as absent
    // and not as 0.
    CountRecord plain;
    plain.savedAt = "2026-12-23T09:00:00+09:00";
    plain.pieces = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The widest record there can be still fits its line.
    CountRecord widest;
    widest.savedAt = "2026-12-23T09:00:00.123456+09:00";
    widest.note = std::string();
    // The limits count characters and not bytes, so characters of four bytes fill the most room: a
    // note of 50 takes 200 bytes.
    for (std::size_t i = 0; i < kMaxNoteCharacters; ++i)
        widest.note += "\xF0\x9F\x92\xB4"; // 💴, four bytes
    for (std::size_t i = 0; i < kMaxRegisterCharacters; ++i)
        widest.registerName += "\xF0\x9F\x92\xB4";
    widest.pieces.fill(CashCount::kMaxPieces);
    // The largest value in all three parts still agrees with expected, as the payouts cancel one
    // of the other two.
    widest.expectedParts = ExpectedCash{kMaxCountYen, kMaxCountYen, kMaxCountYen};
    widest.expected = kMaxCountYen;
    // With nothing kept, the deposit is the whole total and the float has no pieces. Even the
    // widest record has to add up, or appendRecord would refuse it.
    widest.kept = 0;
    widest.deposit = widest.totalAmount();
    widest.keptPieces = PieceCounts{};
    // Strictly less, because the line end needs the last of the kRecordBytes.
    ASSERT_LT(formatRecord(widest).size(), kRecordBytes);

    TempFolder folder;
    const std::string path = folder.file("sub/history.csv"); // the folder is made too
    for (const CountRecord& record : {evening(), plain, widest})
        ASSERT_TRUE(appendRecord(path, record).ok());
    const std::string bytes = bytesOf(path);
    // The header and three records, each padded to the same width.
    EXPECT_EQ(bytes.size(), 4 * kRecordBytes);
    // The two characters take three bytes each in UTF-8, so this also shows that the log starts
    // without a byte order mark.
    EXPECT_EQ(bytes.substr(0, 6), "日時"); // the header first
    const HistoryReading reading = readHistory(bytes);
    EXPECT_TRUE(reading.problems.empty());
    ASSERT_EQ(reading.records.size(), 3u);
    EXPECT_EQ(reading.records[0], evening());
    EXPECT_EQ(reading.records[0].discrepancy(), compareWithExpected(191962, 191500));
    EXPECT_EQ(reading.records[1], plain);
    EXPECT_EQ(reading.records[2], widest);
    // No folder beside it is left with a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), {}), 1);
}

TEST(CountHistory, RefusesRecordsItCouldNotReadBack)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each is applied
        // to a fresh evening(), so one spoiled field does not carry over to the next case.
        void (*spoil)(CountRecord&);
        // Only a part of the message, enough to tell that the right rule refused the record.
        const char* reason;
    };
    // The sums miss narrowly: one yen more in payouts makes the parts 191499 against 191500, and
    // one 1 yen coin fewer makes the float 29999 against 30000. With 13 notes of 10,000 kept out
    // of 12 counted the float's sum is wrong as well, yet the message has to name the excess.
    const Case cases[] = {
        {"note_on_two_lines", [](CountRecord& r) { r.note = "一行目\n二行目"; }, "一行"},
        {"note_too_long", [](CountRecord& r) { r.note = std::string(kMaxNoteCharacters + 1, 'x'); },
         "50 文字"},
        {"no_time", [](CountRecord& r) { r.savedAt = "yesterday"; }, "日時"},
        {"deposit_without_float", [](CountRecord& r) { r.kept.reset(); }, "合いません"},
        {"deposit_and_float_off_by_one", [](CountRecord& r) { *r.deposit += 1; }, "合いません"},
        {"register_on_two_lines", [](CountRecord& r) { r.registerName = "レジ\n1"; }, "一行"},
        {"register_too_long",
         [](CountRecord& r) { r.registerName = std::string(kMaxRegisterCharacters + 1, 'x'); },
         "20 文字"},
        {"parts_that_are_not_the_expected", [](CountRecord& r) { r.expectedParts->payouts += 1; },
         "内訳"},
        {"float_pieces_beyond_the_count", [](CountRecord& r) { (*r.keptPieces)[0] = 13; },
         "超えて"},
        {"float_pieces_that_are_not_the_float", [](CountRecord& r) { (*r.keptPieces)[9] -= 1; },
         "合いません"},
    };
    TempFolder folder;
    const std::string path = folder.file("history.csv");
    for (const Case& c : cases) {
        CountRecord record = evening();
        c.spoil(record);
        const Result<void> appended = appendRecord(path, record);
        ASSERT_FALSE(appended) << c.name;
        const std::string& why = appended.error().reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    EXPECT_FALSE(fs::exists(path)); // nothing was begun
}

TEST(CountHistory, NamesEveryLineThatDoesNotRead)
{
    const std::string good = formatRecord(evening());
    std::string spliced = good;
    // The replacement has the same length and is still a number, so the line keeps its columns and
    // only the sums give it away.
    spliced.replace(spliced.find(",37,"), 4, ",38,"); // one more 1 yen coin than the totals say
    // Six lines: the header, a good record, the torn one, the altered one, one with a column too
    // many, and a good record again. None is padded, so reading cannot depend on the width of a
    // line. The two good ones must survive their damaged neighbours.
    const std::string bytes = historyHeader() + "\n" + good + "\n" +
                              good.substr(0, good.size() / 2) + "\n" + // a torn line
                              spliced + "\n" + good + ",1\n" + good;   // no line end at the end
    const HistoryReading reading = readHistory(bytes);
    ASSERT_EQ(reading.records.size(), 2u);
    ASSERT_EQ(reading.problems.size(), 3u);
    EXPECT_EQ(reading.problems[0].line, 3);
    EXPECT_EQ(reading.problems[1].line, 4);
    EXPECT_NE(reading.problems[1].reason.find("合いません"), std::string::npos);
    EXPECT_EQ(reading.problems[2].line, 5);
    EXPECT_NE(reading.problems[2].reason.find("列の数"), std::string::npos);

    const HistoryReading foreign = readHistory("name,amount\nA,1\n");
    ASSERT_EQ(foreign.problems.size(), 1u);
    EXPECT_EQ(foreign.problems[0].line, 1);
    EXPECT_TRUE(foreign.records.empty());
}

TEST(CountHistory, AnEditedLogIsRealignedBeforeTheNextRecord)
{
    TempFolder folder;
    const std::string path = folder.file("history.csv");
    ASSERT_TRUE(appendRecord(path, evening()).ok());
    ASSERT_TRUE(appendRecord(path, evening()).ok());
    // An editor that trims trailing spaces, and drops the last line end.
    const HistoryReading before = readHistory(bytesOf(path));
    // formatRecord returns a record without its padding, so the rewritten file looks as such an
    // editor would leave it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << historyHeader() << "\n"
                                                            << formatRecord(evening()) << "\n"
                                                            << formatRecord(evening());
    // Makes sure the setup did its work: a file that was still aligned would leave appendRecord
    // nothing to repair.
    ASSERT_NE(fs::file_size(path) % kRecordBytes, 0u);

    ASSERT_TRUE(appendRecord(path, evening()).ok());
    EXPECT_EQ(fs::file_size(path) % kRecordBytes, 0u);
    const HistoryReading after = readHistory(bytesOf(path));
    EXPECT_TRUE(after.problems.empty());
    // The last record had no line end, so a new one written straight after it would have run into
    // it and spoiled both.
    EXPECT_EQ(after.records.size(), before.records.size() + 1);
}

#ifndef _WIN32
// The log holds what was counted: whatever the umask, and whatever an earlier
// version left, its folder is the user's alone and so is the log.
TEST(CountHistory, TheLogAndItsFolderAreTheUsersAlone)
{
    struct stat status {};
    // A failed stat yields 07777, which the mask 0777 can never produce, so a missing file cannot
    // pass for one with the expected mode.
    auto mode = [&](const std::string& path) {
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 07777u;
    };
    // Under 022 new files usually come out as 0644 and folders as 0755, so the stricter modes have
    // to come from appendRecord. The umask belongs to the whole process: the results are kept in
    // variables and asserted only after it is restored, because a failing ASSERT leaves the
    // function at once.
    const mode_t umaskBefore = ::umask(022);
    TempFolder folder;
    const std::string fresh = folder.file("new/Tallivo/count-history.csv");
    const bool appended = appendRecord(fresh, evening()).ok();

    fs::create_directory(folder.file("old"));
    ::chmod(folder.file("old").c_str(), 0755);
    const std::string earlier = folder.file("old/count-history.csv");
    // Exactly kRecordBytes with the line end, so the file is aligned already and the test is about
    // the modes alone.
    std::ofstream(earlier, std::ios::binary) << std::string(kRecordBytes - 1, ' ') << "\n";
    ::chmod(earlier.c_str(), 0644);
    const bool appendedToEarlier = appendRecord(earlier, evening()).ok();
    ::umask(umaskBefore);

    ASSERT_TRUE(appended);
    EXPECT_EQ(mode(folder.file("new/Tallivo")), 0700u);
    EXPECT_EQ(mode(fresh), 0600u);
    ASSERT_TRUE(appendedToEarlier);
    EXPECT_EQ(mode(folder.file("old")), 0700u);
    EXPECT_EQ(mode(earlier), 0600u);
}
#endif

TEST(CountHistory, ExportIsPlainCsvForASpreadsheet)
{
    CountRecord formula = evening();
    // A spreadsheet would take a cell that begins with = or + for a formula.
    formula.note = "=HYPERLINK(\"x\")";
    formula.registerName = "+81";
    const HistoryExport utf8 = exportHistoryCsv({evening(), formula});
    ASSERT_FALSE(utf8.error);
    // In the row checked below, 237 is the number of pieces and 462 is 191962 - 191500. The last
    // ten cells are the deposit's pieces, the counted less the kept: 12 - 0, 6 - 1, 1 - 1 and so
    // on to 37 - 35 = 2.
    const std::string& csv = utf8.bytes;
    // The UTF-8 byte order mark, by which a spreadsheet recognises the encoding.
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(csv.find("  "), std::string::npos); // no padding
    // The local time as a spreadsheet reads it, the ISO form beside it, the
    // parts of 予定額, then the pieces, the float's and the deposit's.
    EXPECT_NE(csv.find("\r\n2026/12/22 18:05,2026-12-22T18:05:31+09:00,\"レジ1\","
                       "\"締め, \"\"夕方\"\"\",237,191962,30000,165400,3900,191500,462,161962,"
                       "30000,12,6,1,25,14,63,22,48,9,37,0,1,1,10,14,44,21,47,9,35,"
                       "12,5,0,15,0,19,1,1,0,2\r\n"),
              std::string::npos);
    // The apostrophe in front makes the cell text, and the quotes inside it are doubled as CSV
    // requires.
    EXPECT_NE(csv.find(",\"'+81\",\"'=HYPERLINK(\"\"x\"\")\","), std::string::npos);

    const HistoryExport sjis = exportHistoryCsv({evening()}, Encoding::Cp932);
    ASSERT_FALSE(sjis.error);
    std::string expected;
    // encodeCp932 reports an error through its result, so false means that the text was converted.
    ASSERT_FALSE(encodeCp932(historyHeader() + "\r\n", expected));
    EXPECT_EQ(sjis.bytes.substr(0, expected.size()), expected); // no byte order mark
    CountRecord hangul = evening();
    // CP932 has no code for Hangul.
    hangul.note = "김";
    const HistoryExport refused = exportHistoryCsv({evening(), hangul}, Encoding::Cp932);
    ASSERT_TRUE(refused.error);
    EXPECT_NE(refused.error->find("2026/12/22 18:05 の記録"), std::string::npos) << *refused.error;
    // The first record could have been converted, but an export that fails hands back nothing and
    // not a part of the file.
    EXPECT_TRUE(refused.bytes.empty());
}

// A log the earlier version wrote (512-byte lines, fewer columns) reads as
// it was, takes new records after it, and loses none of its lines.
TEST(CountHistory, ALogOfTheEarlierVersionReadsAndGrows)
{
    TempFolder folder;
    const std::string path = folder.file("history.csv");
    fs::copy_file(TALLIVO_FIXTURES "/count/history-earlier.csv", path);
    const std::string before = bytesOf(path);
    const HistoryReading earlier = readHistory(before);
    // The message is evaluated only when the check fails, and then there is a first problem to
    // index.
    ASSERT_TRUE(earlier.problems.empty()) << earlier.problems[0].reason;
    ASSERT_EQ(earlier.records.size(), 3u);
    // The register's name stands inside the note in this log, and reading leaves it there.
    EXPECT_EQ(earlier.records[0].note, "レジ1 締め, \"夕方\"");
    EXPECT_EQ(earlier.records[0].kept, 30000);
    EXPECT_FALSE(earlier.records[0].keptPieces);
    EXPECT_EQ(earlier.records[0].localTime(), "2026/12/20 21:10");
    EXPECT_EQ(earlier.records[2].discrepancy(), compareWithExpected(1050000, 1050000));

    // Four 512-byte lines end on a 1,024-byte boundary; one more would not.
    std::ofstream(path, std::ios::binary | std::ios::app)
        << before.substr(before.size() - 512); // the last record twice
    // The doubled line brings the file to 5 * 512 = 2560 bytes, so the gap has to be filled before
    // the new record can start on a boundary.
    ASSERT_TRUE(appendRecord(path, evening()).ok());
    const std::string after = bytesOf(path);
    // The old lines keep their width; the file is only added to.
    EXPECT_EQ(after.substr(0, before.size()), before); // untouched
    EXPECT_EQ(after.size() % kRecordBytes, 0u);
    const HistoryReading grown = readHistory(after);
    EXPECT_TRUE(grown.problems.empty());
    // Three from the fixture, the doubled one and the new one.
    ASSERT_EQ(grown.records.size(), 5u);
    EXPECT_EQ(grown.records[4], evening());
    // The second record has no expected, kept or deposit figures. Their cells stay empty, while
    // pieces that were counted as none are written as 0, so that absent and zero remain distinct.
    const HistoryExport exported = exportHistoryCsv(grown.records);
    EXPECT_NE(
        exported.bytes.find("\r\n2026/12/21 09:00,2026-12-21T09:00:00+09:00,\"\",\"\",1,1,,,,,,,"
                            ",0,0,0,0,0,0,0,0,0,1,,,,,,,,,,,,,,,,,,,,\r\n"),
        std::string::npos);
}

TEST(CountHistory, TheStoreTotalSumsTheLastCountOfEachRegisterThatDay)
{
    auto count = [](const char* at, const char* name, std::int64_t thousands,
                    std::optional<std::int64_t> expected) {
        CountRecord r;
        r.savedAt = at;
        r.registerName = name;
        // The place of the 1,000 yen notes, so 152 here makes a count of 152000.
        r.pieces[3] = thousands;
        r.expected = expected;
        return r;
    };
    const std::vector<CountRecord> log{
        count("2026-12-21T21:00:00+09:00", "レジ1", 99, 1000), // the day before
        count("2026-12-22T20:55:00+09:00", "レジ1", 150, 151000),
        count("2026-12-22T21:02:00+09:00", "レジ2", 80, 79500),
        count("2026-12-22T21:10:00+09:00", "レジ1", 152, 151000), // recounted
    };
    // The day is written as localTime() writes it, not in the ISO form of savedAt.
    const StoreTotal total = storeTotal(log, "2026/12/22");
    ASSERT_EQ(total.registers.size(), 2u);
    // レジ1 comes first although its last count was made after that of レジ2.
    EXPECT_EQ(total.registers[0].registerName, "レジ1");
    EXPECT_EQ(total.registers[0].pieces[3], 152);
    // 152000 + 80000. The count of 150 is replaced by the recount and not added to it.
    EXPECT_EQ(total.totalAmount(), 232000);
    // 151000 + 79500, taken from the same two records as the pieces.
    EXPECT_EQ(total.expected, 230500);
    EXPECT_EQ(total.discrepancy, compareWithExpected(232000, 230500)); // 過剰 1,500
    // None of these records has a deposit, so the total has none either and not 0.
    EXPECT_FALSE(total.deposit);

    std::vector<CountRecord> withoutExpected = log;
    withoutExpected.push_back(count("2026-12-22T21:20:00+09:00", "金庫", 5, std::nullopt));
    const StoreTotal partial = storeTotal(withoutExpected, "2026/12/22");
    EXPECT_EQ(partial.registers.size(), 3u);
    EXPECT_FALSE(partial.discrepancy); // not every register has its 予定額
    // A day without counts is no error, just a total without registers.
    EXPECT_TRUE(storeTotal(log, "2026/12/23").registers.empty());
}

#ifndef _WIN32

// Starts one writer with the log, its prefix, the number of its first record and, if wanted, the
// word split. Returns -1 when it could not be started; otherwise the caller has to wait for the
// process.
pid_t spawnWriter(const std::string& log, const std::string& prefix, long long start, bool split)
{
    const std::string startText = std::to_string(start);
    // A program's arguments end at the first null pointer, so without split the last two entries
    // both just end the list.
    const char* argv[] = {TALLIVO_HISTORY_WRITER,    log.c_str(), prefix.c_str(), startText.c_str(),
                          split ? "split" : nullptr, nullptr};
    pid_t pid = -1;
    // The cast is needed because posix_spawn takes pointers to non-const char, though it leaves
    // the strings alone.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

// What a process is doing, as the kernel says: the number of the system call
// it is in, or "running". For the report of where the kills landed.
std::string systemCallOf(pid_t pid)
{
    // The file begins with the call's number or the word running. If it cannot be read, first
    // stays empty and the answer is "gone".
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    in >> first;
    static const std::pair<const char*, const char*> kNames[] = {
        {"1", "write"},    {"74", "fsync"}, {"73", "flock"}, {"2", "open"},
        {"257", "openat"}, {"3", "close"},  {"5", "fstat"},  {"262", "newfstatat"}};
#if defined(__x86_64__)
    // The numbers above are those of x86-64. Other processors number their calls differently, so
    // there the bare number is reported.
    for (const auto& [number, name] : kNames) {
        if (first == number)
            return name;
    }
#endif
    return first.empty() ? "gone" : first;
}

struct KillRounds {
    std::map<std::string, int> landedIn; // where the kills found the writers
    int rounds = 0;
    // Records found in the log for writer a and writer b. The count is also the number that writer
    // starts from in the next round.
    long long saved[2] = {0, 0};
    std::vector<std::string> faults; // what was wrong after the round that found it
};

// Two real processes append to one log until both are killed at a random
// moment, round after round. After every kill each line of the log must be
// whole (kRecordBytes ending in its only line end) and read, and each writer's
// records must follow on from the round before without a gap. Stops at the
// first round that finds a fault.
KillRounds killWriters(const std::string& path, bool split, int rounds, std::mt19937& random)
{
    KillRounds result;
    const char* prefixes[] = {"a", "b"};
    for (int round = 0; round < rounds && result.faults.empty(); ++round) {
        result.rounds = round + 1;
        pid_t pids[2];
        for (int w = 0; w < 2; ++w)
            pids[w] = spawnWriter(path, prefixes[w], result.saved[w], split);
        // Between 2 and 60 milliseconds, given in microseconds, so the kills do not keep hitting
        // the same stage of the writers' work.
        usleep(std::uniform_int_distribution<useconds_t>(2000, 60000)(random));
        for (pid_t pid : pids) {
            // A pid of -1 must not get as far as kill, where it would mean every process this user
            // may signal.
            if (pid <= 0) {
                result.faults.push_back("the writer did not start");
                continue;
            }
            // Has to be looked up before the kill. It is a glimpse only: the writer runs on for a
            // moment, so this serves the report and decides nothing.
            ++result.landedIn[systemCallOf(pid)];
            kill(pid, SIGKILL);
            int status = 0;
            // Besides collecting the status, this makes sure the writer is gone before the log is
            // read.
            waitpid(pid, &status, 0);
            // Killed while still writing, not ended by an error of its own.
            if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
                result.faults.push_back("a writer ended before it was killed");
        }

        const std::string bytes = bytesOf(path);
        for (std::size_t at = 0; at < bytes.size(); at += kRecordBytes) {
            const std::string_view line = std::string_view(bytes).substr(at, kRecordBytes);
            // find gives the first line end, so a line end too early, one that is missing and a
            // last piece that is too short are all caught here.
            if (line.find('\n') != kRecordBytes - 1)
                result.faults.push_back("the line at byte " + std::to_string(at) + " is torn");
        }
        const HistoryReading reading = readHistory(bytes);
        for (const ReadProblem& problem : reading.problems)
            result.faults.push_back("line " + std::to_string(problem.line) + ": " + problem.reason);
        // The whole log is read again in each round, so the counting starts from 0 and ends with
        // the totals.
        long long next[] = {0, 0};
        for (const CountRecord& record : reading.records) {
            const int w = record.note[0] == 'a' ? 0 : 1;
            // The notes run a0, a1, a2 and likewise for b. The two writers may alternate in any
            // way, but within one of them no number may be missing, doubled or out of order.
            if (record.note != prefixes[w] + std::to_string(next[w]))
                result.faults.push_back(record.note + " where " + prefixes[w] +
                                        std::to_string(next[w]) + " belongs");
            ++next[w];
        }
        // Taken from the log and not from the writers: a record that was written just before the
        // kill counts, and the next start follows on from it.
        result.saved[0] = next[0];
        result.saved[1] = next[1];
    }
    return result;
}

TEST(CountHistory, WritersKilledInTheMiddleOfSavingLeaveOnlyWholeLines)
{
    TempFolder folder;
    // Printed with the results, since it fixes the waiting times of a run. How the processes are
    // scheduled still differs from run to run.
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    constexpr int kRounds = 30;
    const KillRounds result = killWriters(folder.file("history.csv"), false, kRounds, random);
    for (const std::string& fault : result.faults)
        ADD_FAILURE() << "round " << result.rounds << " (seed " << seed << "): " << fault;
    // Fewer rounds mean that a fault ended the loop early.
    EXPECT_EQ(result.rounds, kRounds);
    std::printf("%lld and %lld records saved by two writers killed %d times each (seed %u)\n",
                result.saved[0], result.saved[1], result.rounds, seed);
    // More than 60 records over the 30 rounds. Without this the test would also pass if the
    // writers were always killed before they saved anything.
    EXPECT_GT(result.saved[0] + result.saved[1], 2 * kRounds); // they saved between the kills
    std::printf("the kills found the writers in:");
    for (const auto& [where, times] : result.landedIn)
        std::printf(" %s %d", where.c_str(), times);
    std::printf("\n");
}

// The same rounds catch a writer that puts a line down in two writes.
TEST(CountHistory, TheKillTestCatchesAWriterThatSplitsItsLines)
{
    TempFolder folder;
    std::mt19937 random(std::random_device{}());
    // Here a fault is what is wanted: it shows that the checks in killWriters do see a torn line,
    // without which the test above would prove little.
    const KillRounds result = killWriters(folder.file("history.csv"), true, 30, random);
    // Fatal, because front() below needs at least one fault.
    ASSERT_FALSE(result.faults.empty()) << "no torn line in " << result.rounds << " rounds";
    std::printf("torn after %d rounds: %s\n", result.rounds, result.faults.front().c_str());
}

#endif

} // namespace
} // namespace tallivo::batch
