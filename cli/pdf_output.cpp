#include "cli/pdf_output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace tallivo::cli {

#ifdef _WIN32

namespace {

std::wstring toUtf16(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), length, nullptr,
                            nullptr);
    return utf8;
}

} // namespace

// The module sits beside the program on Windows: the packages put every DLL
// there.
std::vector<std::string> pdfModulePlaces()
{
    std::wstring self(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) == self.size() &&
           self.size() < 32768)
        self.resize(self.size() * 2);
    self.resize(length);
    std::string folder = toUtf8(self);
    folder.erase(folder.find_last_of("\\/") + 1);
    return {folder + print::kPdfModuleName};
}

bool writePdfFile(const print::PdfJob& job, std::string& error)
{
    const std::string place = pdfModulePlaces().front();
    const std::wstring widePlace = toUtf16(place);
    if (GetFileAttributesW(widePlace.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "this tallivo-cli has no PDF writer (looked for " + place + ")";
        return false;
    }
    // Never unloaded: the toolkit it brings registers exit handlers.
    HMODULE module = LoadLibraryW(widePlace.c_str());
    if (!module) {
        error = "cannot load the PDF writer " + place + " (error " +
                std::to_string(GetLastError()) + ")";
        return false;
    }
    const auto entry = reinterpret_cast<print::PdfEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, print::kPdfEntryName)));
    if (!entry) {
        error = place + " is not this version's PDF writer";
        return false;
    }
    return entry(job, error);
}

#else

std::vector<std::string> pdfModulePlaces()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder = length > 0 ? std::string(self, std::size_t(length)) : std::string();
    folder.erase(folder.find_last_of('/') + 1);
    return {folder + print::kPdfModuleName,
            folder + TALLIVO_PDF_MODULE_FROM_BINDIR "/" + print::kPdfModuleName};
}

bool writePdfFile(const print::PdfJob& job, std::string& error)
{
    std::string tried;
    for (const std::string& place : pdfModulePlaces()) {
        if (access(place.c_str(), F_OK) != 0)
            continue;
        // Never unloaded: the toolkit it brings registers exit handlers.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            error = std::string("cannot load the PDF writer: ") + dlerror();
            return false;
        }
        const auto entry = reinterpret_cast<print::PdfEntry>(dlsym(module, print::kPdfEntryName));
        if (!entry) {
            error = place + " is not this version's PDF writer";
            return false;
        }
        return entry(job, error);
    }
    for (const std::string& place : pdfModulePlaces())
        tried += (tried.empty() ? "" : ", ") + place;
    error = "this tallivo-cli has no PDF writer (looked for " + tried + ")";
    return false;
}

#endif

} // namespace tallivo::cli
