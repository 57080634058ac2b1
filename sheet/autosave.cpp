#include "sheet/autosave.h"

#include "batch/payroll_file.h"
#include "ui/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QUuid>

namespace tallivo {

namespace autosave {
namespace {

const QString kFolderName = QStringLiteral("autosave");

QString pathOf(const QString& id, const char* suffix)
{
    return folder() + QLatin1Char('/') + id + QLatin1String(suffix);
}

// A copy holds the sheet's names and pay: the user's alone.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    return writeWhole(path, bytes, batch::FileAccess::Private).ok();
}

} // namespace

QString folder()
{
    return QDir(dataFolder()).filePath(kFolderName);
}

std::vector<RecoveredSheet> orphans()
{
    // Looked at on every start: a folder an earlier version left open to
    // others is closed before anything else.
    if (QFileInfo::exists(dataFolder()))
        (void)privateDataFolder(kFolderName);
    std::vector<RecoveredSheet> found;
    const QDir dir(folder());
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.csv")}, QDir::Files, QDir::Time)) {
        const QString id = info.completeBaseName();
        QLockFile lock(pathOf(id, ".lock"));
        // A live program's lock is never taken for stale, however old.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        RecoveredSheet sheet;
        sheet.id = id;
        sheet.dataPath = info.absoluteFilePath();
        if (QFileInfo::exists(pathOf(id, ".source")))
            sheet.sourcePath = pathOf(id, ".source");
        sheet.savedAt = info.lastModified();
        QFile meta(pathOf(id, ".json"));
        if (meta.open(QIODevice::ReadOnly)) {
            const QJsonObject object = QJsonDocument::fromJson(meta.readAll()).object();
            sheet.originalPath = object.value(QStringLiteral("file")).toString();
            sheet.rowCount = object.value(QStringLiteral("rows")).toInt();
            sheet.defaultRule =
                CashRule::fromNisenSwitch(object.value(QStringLiteral("nisen")).toBool(true));
        }
        found.push_back(sheet);
    }
    return found;
}

void remove(const QString& id)
{
    for (const char* suffix : {".csv", ".json", ".source", ".lock"})
        QFile::remove(pathOf(id, suffix));
}

} // namespace autosave

Autosave::Autosave(const batch::PayrollList& list, std::chrono::milliseconds idle, QObject* parent)
    : QObject(parent), m_list(list), m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(idle);
    connect(&m_timer, &QTimer::timeout, this, &Autosave::writeNow);
}

Autosave::~Autosave()
{
    // A change not yet copied is copied now: the program may be ending
    // without asking (the main window's 終了), and the next start offers it.
    if (m_timer.isActive())
        writeNow();
}

QString Autosave::dataPath() const
{
    return autosave::folder() + QLatin1Char('/') + m_id + QStringLiteral(".csv");
}

bool Autosave::lock()
{
    if (m_lock)
        return true;
    const Result<QString> folder = privateDataFolder(autosave::kFolderName);
    if (!folder)
        return false;
    const QString path = *folder + QLatin1Char('/') + m_id + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // QLockFile makes it as the umask says; it names this program and its
    // machine, which is nobody else's business either.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    m_lock = std::move(lock);
    return true;
}

bool Autosave::adopt(const RecoveredSheet& sheet)
{
    discard();
    m_id = sheet.id;
    // The restored sheet's source is the copy's: written again at the next
    // change, under the adopted name.
    m_originalPath = sheet.originalPath;
    if (!lock())
        return false;
    m_dirty = true;
    return true;
}

void Autosave::changed()
{
    m_dirty = true;
    m_timer.start();
}

void Autosave::writeNow()
{
    m_timer.stop();
    // A new sheet with no one on it (only blank rows) holds nothing to
    // recover; a file's sheet emptied is still a change to it.
    if (m_originalPath.isEmpty() && m_list.people() == 0) {
        discard();
        return;
    }
    if (!m_dirty || !lock())
        return;
    // The rows, each with its record in the file the sheet was read from; the
    // file itself is copied once, beside them.
    const batch::SourceFile* source = m_list.source().get();
    const batch::EncodedFile file =
        batch::payrollFile(m_list, batch::FileEncoding::Utf8Bom, source != nullptr, true);
    const QString base = autosave::folder() + QLatin1Char('/') + m_id;
    if (source != m_copiedSource.lock().get()) {
        const QString copy = base + QStringLiteral(".source");
        if (source) {
            const std::string text = source->serialize();
            if (!autosave::writeFile(copy, QByteArray(text.data(), qsizetype(text.size()))))
                return;
        } else {
            QFile::remove(copy);
        }
        m_copiedSource = m_list.source();
    }
    QJsonObject meta;
    meta.insert(QStringLiteral("file"), m_originalPath);
    meta.insert(QStringLiteral("rows"), m_list.people());
    meta.insert(QStringLiteral("nisen"), m_list.defaultRule().allows(kNisenSlot));
    // The description first: a copy is only offered once its data is there.
    if (autosave::writeFile(base + QStringLiteral(".json"), QJsonDocument(meta).toJson()) &&
        autosave::writeFile(base + QStringLiteral(".csv"),
                            QByteArray(file.bytes.data(), qsizetype(file.bytes.size()))))
        emit written();
}

void Autosave::discard()
{
    m_timer.stop();
    m_dirty = false;
    if (!m_lock)
        return;
    const QString base = autosave::folder() + QLatin1Char('/') + m_id;
    QFile::remove(base + QStringLiteral(".csv"));
    QFile::remove(base + QStringLiteral(".json"));
    QFile::remove(base + QStringLiteral(".source"));
    m_copiedSource.reset();
    m_lock->unlock();
    m_lock.reset();
}

} // namespace tallivo
