#pragma once

// The layouts, each a PagedDocument (see paged_document.h).

#include "print/paged_document.h"

namespace tallivo::print {

std::unique_ptr<PagedDocument> makeTableDocument(const Report& report);
std::unique_ptr<PagedDocument> makeReceiptDocument(const Report& report);
std::unique_ptr<PagedDocument> makeSlipDocument(const Report& report);

// The rows' names as one line: the name cells joined by an ideographic space.
QString joinedNames(const ReportRow& row);

// The title of a document: its heading, the report's title and the pay date.
QString documentTitle(Layout layout, const Report& report);

} // namespace tallivo::print
