#pragma once

// The layouts, each a PagedDocument (see paged_document.h).

#include "print/paged_document.h"

namespace tallivo::print {

std::unique_ptr<PagedDocument> makeTableDocument(const Report& report);
std::unique_ptr<PagedDocument> makeReceiptDocument(const Report& report);
std::unique_ptr<PagedDocument> makeSlipDocument(const Report& report);
std::unique_ptr<PagedDocument> makeEnvelopeDocument(const Report& report);

// The rows' names as one line: the name cells joined by an ideographic space.
QString joinedNames(const ReportRow& row);
// A 所属 as the pages name it: the rows without one are 所属なし.
QString departmentName(const std::string& group);

// The title of a document: its heading, the report's period and title and
// the pay date.
QString documentTitle(Layout layout, const Report& report);

// A figure as the pages write it, grouped by thousands.
QString figureText(std::int64_t value);

} // namespace tallivo::print
