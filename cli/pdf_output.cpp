#include "pdf_output.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace tallivo::cli {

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

} // namespace tallivo::cli
