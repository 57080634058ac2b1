#include "ui/settings.h"

namespace tallivo {

QSettings settingsFile(SettingsFile file)
{
    switch (file) {
    case SettingsFile::Sheet:
        break;
    case SettingsFile::Program:
        return QSettings(QStringLiteral("Tallivo"), QStringLiteral("Tallivo"));
    }
    return QSettings(QStringLiteral("tallivo"), QStringLiteral("sheet"));
}

QVariant readSetting(const Setting& setting)
{
    return readSetting(settingsFile(setting.file), setting);
}

void writeSetting(const Setting& setting, const QVariant& value)
{
    QSettings file = settingsFile(setting.file);
    writeSetting(file, setting, value);
}

QVariant readSetting(const QSettings& file, const Setting& setting)
{
    return file.value(QString::fromLatin1(setting.key), setting.fallback);
}

void writeSetting(QSettings& file, const Setting& setting, const QVariant& value)
{
    file.setValue(QString::fromLatin1(setting.key), value);
}

} // namespace tallivo
