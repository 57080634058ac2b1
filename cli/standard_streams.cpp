#include "cli/standard_streams.h"

#include "batch/file_io.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

namespace tallivo::cli {

#ifdef _WIN32

namespace {

UINT g_consoleOutputCodePage = 0;

void restoreConsoleOutputCodePage()
{
    SetConsoleOutputCP(g_consoleOutputCodePage);
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char* argv[])
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(batch::toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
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
    // The console window is the user's: its code page goes back as it was.
    g_consoleOutputCodePage = GetConsoleOutputCP();
    if (g_consoleOutputCodePage != 0 && g_consoleOutputCodePage != CP_UTF8 &&
        SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsoleOutputCodePage);
}

#else

std::vector<std::string> commandLineArguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepareStandardStreams() {}

bool isSeekableFile(std::FILE* stream)
{
    return std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) >= 0;
}

#endif

} // namespace tallivo::cli
