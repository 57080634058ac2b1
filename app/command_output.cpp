/*
 * Writes a command line answer as UTF-8 to the standard streams, or on Windows to the first place
 * that takes it: the standard handle, the parent's console, a message box.
 */
#include "app/command_output.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <QMessageBox>
#endif

namespace tallivo {

#ifdef _WIN32

namespace {

bool writeToConsole(HANDLE handle, const QString& text)
{
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    // This call succeeds only for a console, which takes UTF-16 directly; its failure marks a file
    // or pipe.
    if (GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        return WriteConsoleW(handle, reinterpret_cast<const wchar_t*>(text.utf16()),
                             DWORD(text.size()), &written, nullptr);
    }
    // Redirected to a file or a pipe: the bytes, in UTF-8.
    const QByteArray bytes = text.toUtf8();
    DWORD written = 0;
    return WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

void showCommandText(const QString& text, bool error)
{
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (writeToConsole(GetStdHandle(which), text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The standard handles need not point to the console just attached, so its output is
        // opened by name. A failed open gives INVALID_HANDLE_VALUE, which writeToConsole() turns
        // down.
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        // The prompt has come back already: the text starts on a line of its own.
        const bool shown = writeToConsole(console, QStringLiteral("\r\n") + text);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (shown)
            return;
    }
    // The box needs a QApplication, which main() creates before it parses the command line.
    QMessageBox box(error ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Tallivo"), text);
    box.exec();
}

#else

void showCommandText(const QString& text, bool error)
{
    const QByteArray bytes = text.toUtf8();
    std::FILE* stream = error ? stderr : stdout;
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

#endif

} // namespace tallivo
