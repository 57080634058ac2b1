#pragma once

// A test's own screens: the offscreen platform given a row of screens of set
// sizes, side by side, before the application starts. The scaling comes from
// the environment (QT_SCALE_FACTOR), as a desktop's would.

#include <QByteArray>
#include <QFile>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <initializer_list>

namespace tallivo::test {

// Call before the QApplication exists; returns false if the file cannot be made.
inline bool useOffscreenScreens(std::initializer_list<QSize> sizes)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true; // the caller chose the platform
    QByteArray screens;
    int x = 0;
    for (const QSize& size : sizes) {
        if (!screens.isEmpty())
            screens += ',';
        screens += QStringLiteral(R"({"name":"screen%1","x":%2,"y":0,"width":%3,"height":%4})")
                       .arg(x)
                       .arg(x)
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8();
        x += size.width();
    }
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("{\"screens\":[" + screens + "]}") < 0)
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}

// "x,y w×h", for a failed check's message.
inline QString describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3×%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace tallivo::test
