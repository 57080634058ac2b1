// The command in a Windows console (run under Wine): its Japanese reaches the
// console's screen as characters, read back from the screen buffer, on
// standard output and standard error alike; the command line is split as
// Windows itself splits it.

#include "cli/windows_arguments.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>

namespace tallivo::cli {
namespace {

std::wstring widened(const std::string& utf8)
{
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()),
                                                wide.data(), int(wide.size()))));
    return wide;
}

std::string narrowed(const std::wstring& wide)
{
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(std::size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()),
                                                utf8.data(), int(utf8.size()), nullptr, nullptr)));
    return utf8;
}

// The program's path as Windows names it (the build gives a Unix one).
std::wstring programPath()
{
    std::wstring path = widened(TALLIVO_CLI);
    if (!path.empty() && path[0] == L'/') {
        for (wchar_t& c : path)
            c = c == L'/' ? L'\\' : c;
        path = L"Z:" + path;
    }
    return path;
}

// Runs the command in a console of this test's own, on that console's code
// page, and returns what the console's screen then holds.
std::wstring screenAfter(const std::wstring& arguments, UINT codePage)
{
    FreeConsole();
    if (!AllocConsole())
        return L"(no console)";
    SetConsoleOutputCP(codePage);
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring line = L"\"" + programPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return L"(could not start the command)";
    WaitForSingleObject(process.hProcess, 20000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    std::wstring text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(std::size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()), COORD{0, row},
                                    &read);
        cells.resize(read);
        text += cells + L"\n";
    }
    CloseHandle(screen);
    SetConsoleOutputCP(GetOEMCP());
    return text;
}

class ConsoleTest : public testing::TestWithParam<UINT> {};

TEST_P(ConsoleTest, JapaneseReachesTheScreenWhole)
{
    const std::wstring screen = screenAfter(L"count 10000=3 500=2 1=7", GetParam());
    EXPECT_NE(screen.find(L"一万円"), std::wstring::npos)
        << std::string(screen.begin(), screen.end());
    EXPECT_NE(screen.find(L"合計"), std::wstring::npos);
    EXPECT_NE(screen.find(L"31,007"), std::wstring::npos);
    EXPECT_EQ(screen.find(L'\xFFFD'), std::wstring::npos);
}

TEST_P(ConsoleTest, MessagesOnStandardErrorToo)
{
    const std::wstring screen = screenAfter(L"count 7=1", GetParam());
    EXPECT_NE(screen.find(L"tallivo-cli"), std::wstring::npos);
    EXPECT_EQ(screen.find(L'\xFFFD'), std::wstring::npos);
    // The message is in Japanese: some character of it is beyond Latin.
    EXPECT_TRUE(std::any_of(screen.begin(), screen.end(), [](wchar_t c) { return c >= 0x3000; }));
}

// The Japanese console's own code page, and UTF-8 after `chcp 65001`.
INSTANTIATE_TEST_SUITE_P(CodePages, ConsoleTest, testing::Values(932u, 65001u));

TEST(WindowsCommandLine, SplitsAsWindowsDoes)
{
    for (const wchar_t* line :
         {L"cli a b", L"cli \"a b\" c", L"cli a\\\\b \"c\\\\\" d\\\"e", L"cli \"a\"\"b\" \"\"",
          L"cli \"\" x", L"\"C:\\Program Files\\x.exe\" 給与*.csv \"x y\"",
          L"cli\t\"\\\\server\\share\\\"x"}) {
        SCOPED_TRACE(testing::Message() << "line of " << wcslen(line) << " characters");
        int count = 0;
        LPWSTR* expected = CommandLineToArgvW(line, &count);
        ASSERT_NE(expected, nullptr);
        const std::vector<WindowsArgument> got =
            splitWindowsCommandLine(reinterpret_cast<const char16_t*>(line));
        ASSERT_EQ(int(got.size()), count - 1);
        for (int i = 1; i < count; ++i)
            EXPECT_EQ(got[std::size_t(i - 1)].text,
                      std::u16string(reinterpret_cast<const char16_t*>(expected[i])));
        LocalFree(expected);
    }
}

} // namespace
} // namespace tallivo::cli
