// A Windows program that runs a tool of the Linux host for a test under Wine,
// such as poppler's pdftotext, which the PDF tests read their files back with.
//
// Copied as TOOL.exe beside a Unix script TOOL.host (both made by
// scripts/wine-test.sh). Wine starts a Unix program when asked to, but gives
// no handle to wait on, no exit code and no working pipes, so a test's
// QProcess would never see it finish; this program is the Windows process it
// waits on. The script gets three file names before the tool's arguments,
// for the tool's standard output, its standard error and then its exit
// status; this program waits for the status and passes the rest on.

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// The command line after the program's own name, as it was given.
std::wstring argumentsOf(const wchar_t* line)
{
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
        if (*line == L'"')
            quoted = !quoted;
    }
    return line;
}

// An empty file of its own (kept, so no later call is given the same name).
std::wstring temporaryName(const wchar_t* folder)
{
    wchar_t name[MAX_PATH + 1];
    if (GetTempFileNameW(folder, L"hst", 0, name) == 0)
        return {};
    return name;
}

bool isEmpty(const std::wstring& name)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) ||
           (data.nFileSizeLow == 0 && data.nFileSizeHigh == 0);
}

bool passOn(const std::wstring& name, std::FILE* to)
{
    std::FILE* from = _wfopen(name.c_str(), L"rb");
    if (!from)
        return false;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, from)) > 0;)
        std::fwrite(buffer, 1, got, to);
    std::fclose(from);
    DeleteFileW(name.c_str());
    return true;
}

} // namespace

int wmain()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t folder[MAX_PATH + 1];
    if (length == 0 || length == MAX_PATH || GetTempPathW(MAX_PATH + 1, folder) == 0)
        return 126;
    std::wstring script(self, length);
    script.replace(script.size() - 4, 4, L".host"); // TOOL.exe -> TOOL.host
    const std::wstring out = temporaryName(folder);
    const std::wstring err = temporaryName(folder);
    const std::wstring status = temporaryName(folder);
    if (out.empty() || err.empty() || status.empty())
        return 126;

    std::wstring command = L"\"" + script + L"\" \"" + out + L"\" \"" + err + L"\" \"" + status +
                           L"\"" + argumentsOf(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(script.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "wine_host_tool: cannot start %ls (error %lu)\n", script.c_str(),
                     GetLastError());
        return 126;
    }
    // The script renames the status over its empty file once the tool has ended.
    for (int waited = 0; isEmpty(status); waited += 10) {
        if (waited > 10 * 60 * 1000) {
            std::fprintf(stderr, "wine_host_tool: %ls did not finish\n", script.c_str());
            return 125;
        }
        Sleep(10);
    }
    _setmode(_fileno(stdout), _O_BINARY); // the bytes as the tool wrote them
    passOn(out, stdout);
    passOn(err, stderr);
    int code = 125;
    if (std::FILE* file = _wfopen(status.c_str(), L"r")) {
        if (std::fscanf(file, "%d", &code) != 1)
            code = 125;
        std::fclose(file);
    }
    DeleteFileW(status.c_str());
    return code;
}
