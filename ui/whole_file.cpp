/*
 * Lets Qt writers stream into a batch::AtomicFile and reports a failed write at the end. open()
 * wraps the file's C stream in a Device, the caller writes through device(), and commit() looks at
 * the failure the Device kept before it lets the file replace the target. The Device borrows the
 * stream that m_file owns, so commit() and cancel() close the Device before they reset m_file.
 */
#include "ui/whole_file.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>

namespace tallivo {

// Passes writes on to the file, all of each or a failure that sticks.
class WholeFile::Device final : public QIODevice {
public:
    explicit Device(std::FILE* file) : m_file(file) {}

    bool isSequential() const override { return true; }
    const std::optional<std::string>& failure() const { return m_failure; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failure)
            return -1;
        if (std::fwrite(data, 1, std::size_t(length), m_file) != std::size_t(length)) {
            // Later writes are refused above, so the first reason is the one kept; EIO stands in
            // when errno is 0.
            m_failure = std::strerror(errno ? errno : EIO);
            setErrorString(QString::fromLocal8Bit(m_failure->c_str()));
            return -1;
        }
        return length;
    }

private:
    std::FILE* m_file;
    std::optional<std::string> m_failure;
};

WholeFile::WholeFile(const QString& path, batch::FileAccess access)
    : m_path(path.toStdString()), m_access(access)
{
}

WholeFile::~WholeFile()
{
    cancel();
}

Result<void> WholeFile::open()
{
    Result<batch::AtomicFile> file = batch::AtomicFile::open(m_path, m_access);
    if (!file)
        return file.error();
    m_file.emplace(std::move(*file));
    m_device = std::make_unique<Device>(m_file->stream());
    // Unbuffered, so that each write reaches writeData() at once and commit() finds no bytes still
    // waiting in QIODevice.
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return {};
}

QIODevice& WholeFile::device()
{
    return *m_device;
}

Result<void> WholeFile::commit()
{
    if (!m_file)
        return batch::fileError(m_path, "not open");
    if (const std::optional<std::string>& failure = m_device->failure()) {
        const TextError error = batch::fileError(m_path, *failure);
        cancel();
        return error;
    }
    m_device->close();
    Result<void> committed = m_file->commit();
    m_file.reset();
    return committed;
}

void WholeFile::cancel()
{
    if (m_device)
        m_device->close();
    m_file.reset(); // removes the temporary file
}

Result<void> writeWhole(const QString& path, const QByteArray& bytes, batch::FileAccess access)
{
    WholeFile file(path, access);
    if (Result<void> opened = file.open(); !opened)
        return opened;
    // The result can be ignored: the Device keeps a failure and commit() returns it.
    file.device().write(bytes);
    return file.commit();
}

} // namespace tallivo
