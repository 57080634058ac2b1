#pragma once

// The main() of a window test. The test runs on the offscreen platform, in a
// UTF-8 locale and without the platform's chatter, unless the caller chose
// otherwise, so the binary behaves the same inside and outside CTest.

#include "ui/toolkit.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace tallivo::test {

inline void prepareGuiTestEnvironment()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("LC_ALL"))
        qputenv("LC_ALL", "C.UTF-8");
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // Windows remember their places in the settings: a test's go into a
    // folder of its own, never the user's.
    static QTemporaryDir settings(QDir::tempPath() + QStringLiteral("/tallivo-test-XXXXXX"));
    if (!qEnvironmentVariableIsSet("XDG_CONFIG_HOME") && settings.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
#ifdef Q_OS_WIN
    // Windows keeps them in the registry, which every test program shares:
    // one test's window place would open the next one's window.
    if (settings.isValid()) {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    }
#endif
}

} // namespace tallivo::test

#define TALLIVO_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        tallivo::test::prepareGuiTestEnvironment();                                                \
        QApplication app(argc, argv);                                                              \
        QTEST_DISABLE_KEYPAD_NAVIGATION                                                            \
        tallivo::installFontSubstitutions();                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
