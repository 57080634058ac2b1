/*
 * Finds the PDF module relative to the running executable, loads it at run time and passes the job
 * to its entry function. Each platform branch has its own pair of functions: one lists the
 * candidate paths, the other loads from them and resolves the entry by name. Both branches call
 * the entry through the same helper, so failures come back as a TextError carrying either the
 * module's name or the job's output path.
 */
#include "cli/pdf_output.h"

#include "batch/file_io.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace tallivo::cli {
namespace {

TextError moduleError(std::string reason)
{
    return TextError{0, 0, print::kPdfModuleName, std::move(reason)};
}

// The module's entry keeps a plain C++ shape across the loader: a flag and a
// message.
Result<void> written(print::PdfEntry entry, const print::PdfJob& job)
{
    std::string error;
    // A false return means failure, with the reason left in error; on success that text is
    // ignored.
    if (!entry(job, error))
        return TextError{0, 0, job.path, std::move(error)};
    return {};
}

} // namespace

#ifdef _WIN32

using batch::toUtf16;
using batch::toUtf8;

// The module sits beside the program on Windows: the packages put every DLL
// there.
std::vector<std::string> pdfModulePlaces()
{
    std::wstring self(MAX_PATH, L'\0');
    DWORD length = 0;
    // A result equal to the buffer size means the path was cut short, so the buffer doubles from
    // 260 and the call repeats; growth stops at 33280, the first size not below 32768.
    while ((length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) == self.size() &&
           self.size() < 32768)
        self.resize(self.size() * 2);
    self.resize(length);
    std::string folder = toUtf8(self);
    // Keeps the trailing separator, so the module name can be appended directly.
    folder.erase(folder.find_last_of("\\/") + 1);
    return {folder + print::kPdfModuleName};
}

Result<void> writePdfFile(const print::PdfJob& job)
{
    const std::string place = pdfModulePlaces().front();
    const std::wstring widePlace = toUtf16(place);
    // Checked before loading so that an absent module and one that fails to load give different
    // messages.
    if (GetFileAttributesW(widePlace.c_str()) == INVALID_FILE_ATTRIBUTES)
        return moduleError("this tallivo-cli has no PDF writer (looked for " + place + ")");
    // Never unloaded: the toolkit it brings registers exit handlers.
    HMODULE module = LoadLibraryW(widePlace.c_str());
    if (!module)
        return moduleError("cannot load the PDF writer " + place + " (error " +
                           std::to_string(GetLastError()) + ")");
    const auto entry = reinterpret_cast<print::PdfEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, print::kPdfEntryName)));
    if (!entry)
        return moduleError(place + " is not this version's PDF writer");
    return written(entry, job);
}

#else

std::vector<std::string> pdfModulePlaces()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink writes no terminating null, so the string is built from the returned length.
    std::string folder = length > 0 ? std::string(self, std::size_t(length)) : std::string();
    folder.erase(folder.find_last_of('/') + 1);
    return {folder + print::kPdfModuleName,
            folder + TALLIVO_PDF_MODULE_FROM_BINDIR "/" + print::kPdfModuleName};
}

Result<void> writePdfFile(const print::PdfJob& job)
{
    std::string tried;
    for (const std::string& place : pdfModulePlaces()) {
        // Only an absent file moves the search on; one that exists but fails to load, or lacks the
        // entry, ends it with an error.
        if (access(place.c_str(), F_OK) != 0)
            continue;
        // Never unloaded: the toolkit it brings registers exit handlers.
        void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return moduleError(std::string("cannot load the PDF writer: ") + dlerror());
        const auto entry = reinterpret_cast<print::PdfEntry>(dlsym(module, print::kPdfEntryName));
        if (!entry)
            return moduleError(place + " is not this version's PDF writer");
        return written(entry, job);
    }
    for (const std::string& place : pdfModulePlaces())
        tried += (tried.empty() ? "" : ", ") + place;
    return moduleError("this tallivo-cli has no PDF writer (looked for " + tried + ")");
}

#endif

} // namespace tallivo::cli
