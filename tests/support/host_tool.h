#pragma once

// A tool of the host that a test reads its files back with (poppler's
// pdftotext, pdftoppm): its standard output, or an empty string, with a
// warning saying why, when it fails.

#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tallivo::test {

inline QString hostTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace tallivo::test
