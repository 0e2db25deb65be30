#pragma once

#include "core/printing/pdf_kit.h"
#include "core/printing/templates/a4_report.h"

#include <vector>

// The pieces of the A4 report that tests measure without a PDF reader.
namespace A4Report {

// What flows between the page header and footer, top to bottom.
std::vector<Pdf::NodePtr> body(const A4Section &section);
// One line of the totals box with the room above and below it.
Pdf::NodePtr totalsLine(const A4Row &row);

} // namespace A4Report
