#pragma once

// -f pdf: the report as pages, written by the PDF module. The module (and
// with it the toolkit) is loaded only here, so the command's other formats
// start as quickly as ever.

#include "core/result.h"
#include "print/pdf_module.h"

#include <string>
#include <vector>

namespace tallivo::cli {

// Where the module is looked for: beside the program (a build tree), then
// where it is installed relative to the program.
std::vector<std::string> pdfModulePlaces();

// Fails when the module cannot be loaded or the PDF cannot be written; the
// error's reason says which, naming the file.
Result<void> writePdfFile(const print::PdfJob& job);

} // namespace tallivo::cli
