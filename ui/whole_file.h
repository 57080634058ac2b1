#pragma once

// Files written whole or not at all, for the toolkit's writers (a PDF, a
// sheet, an export): batch::AtomicFile behind a QIODevice, so these follow
// the same rules as every other file the program replaces. The bytes go to
// a temporary file beside the target, renamed over it only once every byte
// is written; the replacement keeps the mode and group of the file it
// replaces, a link is written through, and a folder, a device or a pipe is
// refused.
//
// Not QSaveFile: Qt 6.4's keeps the mode of the file it replaces but gives
// the replacement the user's own group, and replaces a pipe with a regular
// file. With buffered writes, too, its last bytes went out at commit(), where
// a disk that filled up cut the file short without commit() noticing. Here
// every write is checked to have written all its bytes, and the last ones
// are flushed and checked before the rename: a failure anywhere fails the
// commit.

#include "batch/file_io.h"

#include <QString>

#include <memory>
#include <optional>

class QByteArray;
class QIODevice;

namespace tallivo {

class WholeFile {
public:
    explicit WholeFile(const QString& path, batch::FileAccess access = batch::FileAccess::AsTarget);
    // Gives the temporary file up unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    Result<void> open();
    // Where the bytes go, e.g. for a writer that streams (a PDF). Only after
    // open() worked.
    QIODevice& device();
    // Renames the file over the target; on failure the target is untouched.
    Result<void> commit();
    void cancel();

private:
    class Device;
    std::string m_path; // UTF-8
    batch::FileAccess m_access;
    std::optional<batch::AtomicFile> m_file;
    std::unique_ptr<Device> m_device;
};

// The whole of `bytes` as the file at `path`, or nothing changed.
Result<void> writeWhole(const QString& path, const QByteArray& bytes,
                        batch::FileAccess access = batch::FileAccess::AsTarget);

} // namespace tallivo
