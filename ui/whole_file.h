#pragma once

// Files written whole or not at all: the bytes go to a temporary file beside
// the target, which is renamed over it only once every byte is written, so a
// failed write leaves the file that was there.
//
// Qt 6.4's QSaveFile alone is not enough: with buffered writes, the last
// bytes go out when the file is committed, and a disk that fills up then cuts
// the file short without commit() noticing; the short file is renamed over
// the old one. Here every write is sent on at once (unbuffered) and checked
// to have written all its bytes, and one that did not fails the commit.

#include <QString>

#include <memory>

class QIODevice;
class QSaveFile;

namespace tallivo {

class WholeFile {
public:
    explicit WholeFile(const QString& path);
    // Gives the temporary file up unless it was committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool open();
    // Where the bytes go, e.g. for a writer that streams (a PDF). Open after open().
    QIODevice& device();
    // Renames the file over the target; false, and the target untouched, when
    // any write failed or the rename did.
    bool commit();
    void cancel();
    // Why open() or commit() failed, as the system says it.
    QString errorString() const;

private:
    class Device;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<Device> m_device;
    QString m_error;
};

// The whole of `bytes` as the file at `path`, or nothing changed and `error`
// set.
bool writeWhole(const QString& path, const QByteArray& bytes, QString& error);

} // namespace tallivo
