#pragma once

#include "core/printing/pdf_kit.h"
#include "core/printing/templates/a4_report.h"

#include <vector>

// The pieces of the A4 report that tests measure without a PDF reader.
namespace A4Report {

// The document's direction and the word spacing of its theme: a line mixing both scripts is
// drawn in runs of one direction each, a blank apart.
struct Script
{
    Pdf::Direction direction = Pdf::Direction::ltr;
    double wordSpacing = 0;
};

// What flows between the page header and footer, top to bottom.
std::vector<Pdf::NodePtr> body(const A4Section &section, const Script &script = {});
// One line of the totals box with the room above and below it.
Pdf::NodePtr totalsLine(const A4Row &row, const Script &script = {});

} // namespace A4Report
