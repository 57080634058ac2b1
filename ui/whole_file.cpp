#include "ui/whole_file.h"

#include <QSaveFile>

namespace tallivo {

// Passes writes on to the save file, all of each or a failure that sticks.
class WholeFile::Device final : public QIODevice {
public:
    explicit Device(QSaveFile& file) : m_file(file) {}

    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }
    QString reason() const { return m_reason; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failed)
            return -1;
        for (qint64 done = 0; done < length;) {
            // A short count is the disk filling up: the next write says why.
            const qint64 written = m_file.write(data + done, length - done);
            if (written <= 0) {
                m_failed = true;
                m_reason = m_file.errorString();
                setErrorString(m_reason);
                return -1;
            }
            done += written;
        }
        return length;
    }

private:
    QSaveFile& m_file;
    bool m_failed = false;
    QString m_reason;
};

WholeFile::WholeFile(const QString& path) : m_file(std::make_unique<QSaveFile>(path)) {}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::open()
{
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        return false;
    }
    m_device = std::make_unique<Device>(*m_file);
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return true;
}

QIODevice& WholeFile::device()
{
    return *m_device;
}

bool WholeFile::commit()
{
    if (!m_device || !m_file->isOpen()) {
        m_error = m_error.isEmpty() ? m_file->errorString() : m_error;
        return false;
    }
    if (m_device->failed()) {
        m_error = m_device->reason();
        cancel();
        return false;
    }
    m_device->close();
    if (!m_file->commit()) {
        m_error = m_file->errorString();
        return false;
    }
    return true;
}

void WholeFile::cancel()
{
    if (m_file->isOpen()) {
        m_file->cancelWriting();
        m_file->commit(); // with writing cancelled, only removes the temporary file
    }
}

QString WholeFile::errorString() const
{
    return m_error;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString& error)
{
    WholeFile file(path);
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    file.device().write(bytes);
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tallivo
