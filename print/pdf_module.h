#pragma once

// The PDF writer as a module the command loads only when a PDF is asked for,
// so that its other formats start no toolkit. Plain C++: the command includes
// it without Qt. The entry's name carries the version of this interface, so a
// module of another build is not called.

#include "print/print_report.h"

#include <string>

namespace tallivo::print {

struct PdfJob {
    std::string path; // UTF-8
    const Report* report = nullptr;
    Layout layout = Layout::Table;
    PageSetup pageSetup;
};

// Writes the job's PDF (atomically, see writePdf); false with `error` set.
using PdfEntry = bool (*)(const PdfJob& job, std::string& error);

inline constexpr const char* kPdfEntryName = "tallivo_write_pdf_v2";
#ifdef _WIN32
inline constexpr const char* kPdfModuleName = "tallivo-pdf.dll";
#else
inline constexpr const char* kPdfModuleName = "tallivo-pdf.so";
#endif

} // namespace tallivo::print
