#pragma once

// -f pdf: the report as pages, written by the PDF module. The module (and
// with it the toolkit) is loaded only here, so the command's other formats
// start as quickly as ever.

#include "print/pdf_module.h"

#include <string>
#include <vector>

namespace tallivo::cli {

// Where the module is looked for: beside the program (a build tree), then
// where it is installed relative to the program.
std::vector<std::string> pdfModulePlaces();

// False with `error` set when the module cannot be loaded or the PDF cannot
// be written.
bool writePdfFile(const print::PdfJob& job, std::string& error);

} // namespace tallivo::cli
