#include "ui/settings.h"

namespace tallivo {

QSettings settingsFile(SettingsFile file)
{
    // The default format is the platform's own (the registry on Windows)
    // unless a test has chosen files in a folder of its own.
    const QSettings::Format format = QSettings::defaultFormat();
    switch (file) {
    case SettingsFile::Sheet:
        break;
    case SettingsFile::Program:
        return QSettings(format, QSettings::UserScope, QStringLiteral("Tallivo"),
                         QStringLiteral("Tallivo"));
    }
    return QSettings(format, QSettings::UserScope, QStringLiteral("tallivo"),
                     QStringLiteral("sheet"));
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
