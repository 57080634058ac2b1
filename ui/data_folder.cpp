#include "ui/data_folder.h"

#include "batch/file_io.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tallivo {

QString dataFolder()
{
    const QString local = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#ifdef _WIN32
    // Earlier versions kept it in the roaming profile: it moves once, and
    // stays where it is when it cannot (a program of then still running).
    const QString roaming = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (roaming != local && QFileInfo::exists(roaming) && !QFileInfo::exists(local)) {
        QDir().mkpath(QFileInfo(local).absolutePath());
        if (!QDir().rename(roaming, local))
            return roaming;
    }
#endif
    return local;
}

Result<QString> privateDataFolder(const QString& sub)
{
    const QString folder = dataFolder();
    if (Result<void> made = batch::makePrivateFolder(folder.toStdString()); !made)
        return made.error();
    if (sub.isEmpty())
        return folder;
    const QString inside = QDir(folder).filePath(sub);
    if (Result<void> made = batch::makePrivateFolder(inside.toStdString()); !made)
        return made.error();
    return inside;
}

} // namespace tallivo
