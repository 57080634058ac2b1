#include "cli/standard_streams.h"

#include "batch/file_io.h"

#include <cstdio>

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#include "cli/windows_arguments.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace tallivo::cli {

#ifdef _WIN32

namespace {

std::string toUtf8(std::u16string_view text)
{
    return batch::toUtf8(std::wstring(text.begin(), text.end()));
}

// The files a pattern matches, in the order Windows sorts names (by their
// upper case); the pattern's folder part is kept in front of each. Folders
// are left out: the command reads files. FindFirstFile alone would also match
// the short 8.3 names (*.csv finding "a.csvx"), so each long name is matched
// again.
std::vector<std::string> expandWildcard(const std::u16string& pattern)
{
    const std::size_t nameStart = fileNameStart(pattern);
    const std::u16string folder = pattern.substr(0, nameStart);
    const std::u16string_view namePattern = std::u16string_view(pattern).substr(nameStart);
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern.c_str()), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                wildcardMatches(namePattern, name))
                names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    auto upper = [](std::u16string name) {
        CharUpperBuffW(reinterpret_cast<wchar_t*>(name.data()), DWORD(name.size()));
        return name;
    };
    std::sort(names.begin(), names.end(), [&](const std::u16string& a, const std::u16string& b) {
        return upper(a) < upper(b);
    });
    std::vector<std::string> paths;
    for (const std::u16string& name : names)
        paths.push_back(toUtf8(folder + name));
    return paths;
}

// The console output: standard output and error, where they are a console,
// become one pipe whose far end a thread reads, turning the UTF-8 into UTF-16
// for WriteConsoleW. msvcrt writes a console stream in pieces that cut
// characters in two, which the console then shows as boxes whatever its code
// page; the thread joins the pieces first. One pipe for both streams keeps
// their lines in the order they were written.
struct ConsoleRelay {
    HANDLE console = INVALID_HANDLE_VALUE; // where the text goes
    HANDLE reader = INVALID_HANDLE_VALUE;  // the pipe's far end
    HANDLE thread = nullptr;
    int savedOutput = -1; // the streams' own handles, given back at the end
    int savedError = -1;
    bool output = false; // which streams were consoles
    bool error = false;
};
ConsoleRelay g_relay;

DWORD WINAPI relayToConsole(void*)
{
    std::string pending;
    char buffer[4096];
    std::wstring wide;
    for (DWORD got = 0;
         ReadFile(g_relay.reader, buffer, sizeof buffer, &got, nullptr) && got > 0;) {
        pending.append(buffer, got);
        const std::size_t whole = wholeUtf8Length(pending);
        if (whole == 0)
            continue;
        wide.resize(whole);
        const int length =
            MultiByteToWideChar(CP_UTF8, 0, pending.data(), int(whole), wide.data(), int(whole));
        DWORD written = 0;
        if (length > 0)
            WriteConsoleW(g_relay.console, wide.data(), DWORD(length), &written, nullptr);
        pending.erase(0, whole);
    }
    return 0;
}

void endConsoleRelay()
{
    std::fflush(stdout);
    std::fflush(stderr);
    // Giving the streams their consoles back closes the pipe's near end, so
    // the thread reads to the end of what was written and stops.
    if (g_relay.output)
        _dup2(g_relay.savedOutput, _fileno(stdout));
    if (g_relay.error)
        _dup2(g_relay.savedError, _fileno(stderr));
    WaitForSingleObject(g_relay.thread, 10000);
}

bool consoleHandle(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode);
}

UINT g_consoleOutputCodePage = 0;

void restoreConsoleOutputCodePage()
{
    SetConsoleOutputCP(g_consoleOutputCodePage);
}

// Without the relay the bytes go to the console as they are, which then has
// to read them as UTF-8; its code page goes back as it was at the end.
void showConsoleBytesAsUtf8()
{
    g_consoleOutputCodePage = GetConsoleOutputCP();
    if (g_consoleOutputCodePage != 0 && g_consoleOutputCodePage != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsoleOutputCodePage);
}

// False when neither stream is a console, or the relay could not be made.
bool startConsoleRelay()
{
    g_relay.output = consoleHandle(STD_OUTPUT_HANDLE);
    g_relay.error = consoleHandle(STD_ERROR_HANDLE);
    if (!g_relay.output && !g_relay.error)
        return false;
    HANDLE writer = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&g_relay.reader, &writer, nullptr, 0)) {
        g_relay = ConsoleRelay{};
        return false;
    }
    const int pipe = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_BINARY);
    g_relay.console = GetStdHandle(g_relay.output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    g_relay.thread = CreateThread(nullptr, 0, relayToConsole, nullptr, 0, nullptr);
    if (pipe < 0 || !g_relay.thread) {
        g_relay = ConsoleRelay{};
        return false;
    }
    if (g_relay.output) {
        g_relay.savedOutput = _dup(_fileno(stdout));
        _dup2(pipe, _fileno(stdout));
        // Unbuffered, as a console stream is: lines keep their order with
        // standard error's, and a message is shown as it is written.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    if (g_relay.error) {
        g_relay.savedError = _dup(_fileno(stderr));
        _dup2(pipe, _fileno(stderr));
    }
    _close(pipe);
    std::atexit(endConsoleRelay);
    return true;
}

} // namespace

std::vector<std::string> commandLineArguments(int, char*[])
{
    const auto* line = reinterpret_cast<const char16_t*>(GetCommandLineW());
    std::vector<std::string> arguments;
    for (const WindowsArgument& argument : splitWindowsCommandLine(line)) {
        if (argument.wildcard) {
            std::vector<std::string> paths = expandWildcard(argument.text);
            if (!paths.empty()) {
                arguments.insert(arguments.end(), paths.begin(), paths.end());
                continue;
            }
        }
        arguments.push_back(toUtf8(argument.text));
    }
    return arguments;
}

bool isConsole(std::FILE* stream)
{
    if (stream == stdout)
        return g_relay.output || consoleHandle(STD_OUTPUT_HANDLE);
    if (stream == stderr)
        return g_relay.error || consoleHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode);
}

bool isSeekableFile(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK &&
           std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) >= 0;
}

void prepareStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    if (!startConsoleRelay())
        showConsoleBytesAsUtf8();
}

#else

std::vector<std::string> commandLineArguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepareStandardStreams() {}

bool isConsole(std::FILE* stream)
{
    return isatty(fileno(stream));
}

bool isSeekableFile(std::FILE* stream)
{
    return std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) >= 0;
}

#endif

} // namespace tallivo::cli
