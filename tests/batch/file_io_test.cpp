/*
 * Runs the file helpers against real files in a fresh temporary folder and then looks at the
 * bytes, the names left there and, on POSIX systems, the modes, groups and links. A replacement
 * must show the old content until it is complete, and a refused or failed write must leave the
 * folder as it was. The POSIX tests change the umask and TMPDIR, which the whole process shares,
 * so they do it through guard objects in narrow scopes.
 */
#include "batch/file_io.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallivo::batch {
namespace {

namespace fs = std::filesystem;

using test::bytesOf;
using test::TempFolder;

// The unnamed stream is closed at the end of the statement, so the bytes are in the file when
// put() returns. An existing file is truncated in place and keeps its mode.
void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(FileIo, AFileReplacedWholeOrNotAtAll)
{
    TempFolder folder;
    const std::string path = folder.file("report.csv");
    put(path, "the old report");
    {
        // The block ends the object's life before the checks, so its destructor has already
        // cleaned up when the folder is listed.
        Result<AtomicFile> file = AtomicFile::open(path);
        ASSERT_TRUE(file);
        std::fputs("half a report", file->stream());
        // Dropped without commit(): a failed run.
    }
    EXPECT_EQ(bytesOf(path), "the old report");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"report.csv"});

    if (test::kFileSizeLimits) {
        // A disk that fills up: the write or the commit fails, saying why.
        const test::FileSizeLimit limit(100);
        // 1000 bytes cannot fit under a limit of 100. The limit ends with the block, so the later
        // write is free of it.
        const Result<void> written = writeFileWhole(path, std::string(1000, 'x'));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().token, path);
        EXPECT_FALSE(written.error().reason.empty());
    }
    EXPECT_EQ(bytesOf(path), "the old report");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"report.csv"});

    ASSERT_TRUE(writeFileWhole(path, "the new report"));
    EXPECT_EQ(bytesOf(path), "the new report");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"report.csv"});

    const std::string nowhere = folder.file("no such folder/out.csv");
    const Result<void> refused = writeFileWhole(nowhere, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().token, nowhere);
}

TEST(FileIo, ASmallFileIsReadWholeUpToItsLimit)
{
    TempFolder folder;
    const std::string path = folder.file("stock.txt");
    put(path, "10000,3\n5000,1\n");
    // The text is 8 + 7 = 15 bytes, so a limit of 15 just lets it in and 14 refuses it.
    const Result<std::string> read = readSmallFile(path, 15);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "10000,3\n5000,1\n");

    const Result<std::string> tooLong = readSmallFile(path, 14);
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.error().token, path);
    EXPECT_NE(tooLong.error().reason.find("14 バイト"), std::string::npos)
        << tooLong.error().reason;

    const std::string missing = folder.file("missing.txt");
    ASSERT_FALSE(readSmallFile(missing, 100));
    EXPECT_EQ(readSmallFile(missing, 100).error().token, missing);
    const Result<std::string> empty = readSmallFile(missing, 100, IfMissing::Empty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, "");
}

#ifndef _WIN32

// Puts the old umask back on leaving the scope, also when a failed ASSERT returns from the test
// early.
class Umask {
public:
    explicit Umask(mode_t mask) : m_before(::umask(mask)) {}
    ~Umask() { ::umask(m_before); }

private:
    mode_t m_before;
};

// TMPDIR pointing elsewhere while it lives.
class Tmpdir {
public:
    explicit Tmpdir(const std::string& folder)
    {
        // getenv() points into the environment, which setenv() may change, so the old value is
        // copied first.
        if (const char* before = std::getenv("TMPDIR"))
            m_before = before;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~Tmpdir() { m_before ? ::setenv("TMPDIR", m_before->c_str(), 1) : ::unsetenv("TMPDIR"); }

private:
    // Empty when TMPDIR was not set, so that the destructor removes the variable instead of
    // leaving an empty one.
    std::optional<std::string> m_before;
};

// Follows links, so it tells the mode of the file at their end. A failed stat gives a value with
// bits beyond 07777, which matches no expected mode.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

// Who may read a file that is replaced, and where a replacement goes.
TEST(FileIo, AReplacementIsReadByWhomeverTheTargetSays)
{
    struct Case {
        const char* name;
        mode_t umask;
        FileAccess access;
        // Makes what is at "target" (or nothing) before the write.
        std::function<void(const TempFolder&)> before;
        std::string written; // where the bytes must land
        mode_t mode;         // the mode they must have there
    };
    // The mode of a newly created file depends on the umask, so chmod() sets it exactly
    // afterwards.
    auto fileOf = [](mode_t mode) {
        return [mode](const TempFolder& f) {
            put(f.file("target"), "old");
            ::chmod(f.file("target").c_str(), mode);
        };
    };
    auto nothing = [](const TempFolder&) {};
    // A new file starts from 0666: umask 022 leaves 0644 and 077 leaves 0600. The group's case
    // pairs 0640 with umask 077, which would strip the group's read bit, so the mode has to come
    // from the target.
    const Case cases[] = {
        {"a private file stays private", 022, FileAccess::AsTarget, fileOf(0600), "target", 0600},
        {"a group's file stays the group's", 077, FileAccess::AsTarget, fileOf(0640), "target",
         0640},
        {"a read-only file stays read-only", 022, FileAccess::AsTarget, fileOf(0444), "target",
         0444},
        {"a new file follows the umask", 022, FileAccess::AsTarget, nothing, "target", 0644},
        {"a new file under a strict umask", 077, FileAccess::AsTarget, nothing, "target", 0600},
        {"the program's own file over an open one", 022, FileAccess::Private, fileOf(0644),
         "target", 0600},
        {"the program's own file under no umask", 0, FileAccess::Private, nothing, "target", 0600},
        {"a link is written through", 022, FileAccess::AsTarget,
         [](const TempFolder& f) {
             fs::create_directory(f.file("real"));
             put(f.file("real/file"), "old");
             ::chmod(f.file("real/file").c_str(), 0640);
             fs::create_symlink("real/file", f.file("target"));
         },
         "real/file", 0640},
        {"a chain of links to the end", 022, FileAccess::AsTarget,
         [](const TempFolder& f) {
             fs::create_directory(f.file("real"));
             put(f.file("real/file"), "old");
             ::chmod(f.file("real/file").c_str(), 0600);
             // Relative to the folder the link is in, so it means real/file. Resolved from the
             // folder above, it would name a file that does not exist.
             fs::create_symlink("file", f.file("real/link"));
             fs::create_symlink(f.file("real/link"), f.file("target")); // absolute
         },
         "real/file", 0600},
        {"a link to nothing makes its file", 022, FileAccess::AsTarget,
         [](const TempFolder& f) { fs::create_symlink("made", f.file("target")); }, "made", 0644},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        c.before(folder);
        // Noted before the write, because a rename onto a link would turn it into a plain file;
        // afterwards each of these must still be a link.
        const std::vector<std::string> links = [&] {
            std::vector<std::string> found;
            for (const std::string& name : folder.names()) {
                if (fs::is_symlink(folder.file(name)))
                    found.push_back(name);
            }
            return found;
        }();
        {
            // Covers the write alone, so the files made by before() do not depend on the case's
            // umask.
            const Umask mask(c.umask);
            ASSERT_TRUE(writeFileWhole(folder.file("target"), "new", c.access)) << c.name;
        }
        EXPECT_EQ(bytesOf(folder.file(c.written)), "new") << c.name;
        EXPECT_EQ(modeOf(folder.file(c.written)), c.mode) << c.name;
        for (const std::string& link : links)
            EXPECT_TRUE(fs::is_symlink(folder.file(link))) << c.name << ": " << link;
    }
}

TEST(FileIo, AGroupTheUserMaySetIsKept)
{
    // Root may give a file any group; anyone else, one of their own.
    gid_t other = 0;
    // The first call only asks how many groups there are; the second fills the list, and its
    // result trims it.
    std::vector<gid_t> groups(std::size_t(::getgroups(0, nullptr)));
    groups.resize(std::size_t(::getgroups(int(groups.size()), groups.data())));
    for (gid_t g : groups) {
        if (g != ::getegid())
            other = g;
    }
    if (::geteuid() == 0)
        other = ::getegid() == 100 ? 1 : 100;
    // Zero means that no second group was found; with the user's own group the test could not tell
    // a kept group from the default one.
    if (other == 0 || other == ::getegid())
        GTEST_SKIP() << "the user has no second group";
    TempFolder folder;
    const std::string path = folder.file("shared.csv");
    put(path, "old");
    ASSERT_EQ(::chown(path.c_str(), uid_t(-1), other), 0);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileWhole(path, "new"));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_gid, other);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(FileIo, WhatIsNoFileIsRefusedAndLeftAlone)
{
    TempFolder folder;
    fs::create_directory(folder.file("folder.csv"));
    // A plain open for writing would block on a pipe without a reader, so what the path is has to
    // be found out first.
    ASSERT_EQ(::mkfifo(folder.file("pipe.csv").c_str(), 0644), 0);
    fs::create_symlink("folder.csv", folder.file("link-to-folder.csv"));
    for (const char* name : {"folder.csv", "pipe.csv", "link-to-folder.csv"}) {
        const Result<AtomicFile> file = AtomicFile::open(folder.file(name));
        ASSERT_FALSE(file) << name;
        EXPECT_EQ(file.error().token, folder.file(name));
        const std::string& why = file.error().reason;
        EXPECT_TRUE(why.find("フォルダです") != std::string::npos ||
                    why.find("通常のファイルではありません") != std::string::npos)
            << name << ": " << why;
    }
    // A device, and a link to this process's own output (as /dev/stdout is):
    // through a link of the test's own, so a fault would reach /proc, where
    // nothing can be renamed over, rather than the machine's /dev.
    EXPECT_FALSE(AtomicFile::open("/dev/null"));
    fs::create_symlink("/proc/self/fd/1", folder.file("stdout.csv"));
    EXPECT_FALSE(AtomicFile::open(folder.file("stdout.csv")));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"folder.csv", "link-to-folder.csv",
                                                        "pipe.csv", "stdout.csv"}));
    EXPECT_TRUE(fs::is_empty(folder.file("folder.csv")));
}

TEST(FileIo, ATemporaryFileIsPrivateAndNameless)
{
    TempFolder folder;
    // The lambda confines TMPDIR and the umask to the call. Umask 0 masks nothing, so the private
    // mode has to come from temporaryFile() itself.
    Result<File> file = [&] {
        const Tmpdir tmpdir(folder.file(""));
        const Umask mask(0);
        return temporaryFile();
    }();
    ASSERT_TRUE(file);
    EXPECT_TRUE(folder.names().empty()); // nothing another user could open by name
    struct stat status {};
    // Asked through the descriptor, as there is no name to stat. A link count of 0 means that the
    // space is freed once the file is closed.
    ASSERT_EQ(::fstat(::fileno(file->get()), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
    EXPECT_EQ(status.st_nlink, 0u);
    std::fputs("spooled", file->get());
    // Needed between writing and reading on one stream: it flushes the text and goes back to the
    // start.
    std::rewind(file->get());
    const Result<std::string> back = readAll(file->get(), "spool", 100);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "spooled");
}

TEST(FileIo, ANamedTemporaryFileIsPrivateAndGoesWithItsOwner)
{
    TempFolder folder;
    Result<TemporaryName> name = [&] {
        const Tmpdir tmpdir(folder.file(""));
        const Umask mask(0);
        return TemporaryName::make(".xlsx");
    }();
    ASSERT_TRUE(name);
    ASSERT_EQ(folder.names().size(), 1u);
    EXPECT_EQ(fs::path(name->path()).parent_path(), fs::path(folder.file("")).parent_path());
    EXPECT_EQ(fs::path(name->path()).extension(), ".xlsx");
    EXPECT_EQ(modeOf(name->path()), 0600u);
    // A library writing by name truncates the file: it stays private.
    put(name->path(), "the rows");
    EXPECT_EQ(modeOf(name->path()), 0600u);
    // Ownership passes to moved, and the file must survive that; only one object may remove it.
    TemporaryName moved = std::move(*name);
    EXPECT_EQ(folder.names().size(), 1u);
    {
        // Takes the file over and dies at the end of the block while name and moved still live, so
        // the file goes with its last owner.
        const TemporaryName gone = std::move(moved);
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(FileIo, APrivateFolderIsMadeOrClosedToOthers)
{
    TempFolder folder;
    {
        // Umask 022 would let others read a new folder, so 0700 on all three levels shows that the
        // parents are closed too, not just the last one.
        const Umask mask(022);
        ASSERT_TRUE(makePrivateFolder(folder.file("share/Tallivo/autosave")));
    }
    for (const char* made : {"share", "share/Tallivo", "share/Tallivo/autosave"})
        EXPECT_EQ(modeOf(folder.file(made)), 0700u) << made;

    // Left open by an earlier version: closed, what is in it kept.
    fs::create_directory(folder.file("old"));
    put(folder.file("old/count-history.csv"), "kept");
    ::chmod(folder.file("old").c_str(), 0755);
    ASSERT_TRUE(makePrivateFolder(folder.file("old")));
    EXPECT_EQ(modeOf(folder.file("old")), 0700u);
    EXPECT_EQ(bytesOf(folder.file("old/count-history.csv")), "kept");

    put(folder.file("a file"), "");
    const Result<void> refused = makePrivateFolder(folder.file("a file"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().token, folder.file("a file"));
}

#endif

} // namespace
} // namespace tallivo::batch
