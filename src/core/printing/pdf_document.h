#pragma once

#include "core/printing/pdf_kit.h"

#include <QByteArray>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

// The page models: each lays its nodes out completely, then paints them and returns the PDF
// bytes, with the document fonts embedded as subsets that text can be copied from and every
// page exactly the size asked for (to a thousandth of a point, not rounded to whole points).
namespace Pdf {

// One page `format.width` wide and exactly as tall as `content` plus the margins (receipts).
// `name` is the document's title, the words its file is saved under.
QByteArray contentPage(const Theme &theme, Direction direction, const PageFormat &format, const NodePtr &content,
                       const QString &name = {});

// One page of `size` points per node, each node placed inside the margins at `valign` (stickers,
// badges). No nodes give a document without pages.
QByteArray fixedPages(const Theme &theme, Direction direction, QSizeF size, QMarginsF margins,
                      const std::vector<NodePtr> &pages, VAlign valign = VAlign::top, const QString &name = {});

// Pages of `format` (its height set) with a header at the top and a footer at the bottom of
// every page and the body flowing between them. Nodes that can break (tables, boxes, columns)
// continue on the next page; the others move there whole. Every page is laid out before the
// first is painted, so the header and footer know the page count. The flow's nodes are let go
// of before this returns.
struct Flow
{
    std::function<NodePtr(int page, int count)> header;
    std::function<NodePtr(int page, int count)> footer;
    std::vector<NodePtr> body;
};
QByteArray flowPages(const Theme &theme, Direction direction, const PageFormat &format, Flow flow,
                     const QString &name = {});

// Mends what the PDF writer leaves behind: each page's box set to its exact size (the writer
// rounds to whole points, which moves a sticker's bars off the printer's dots) and subset fonts
// named with their subset tag. `sizes` are the pages' exact sizes in points, in order. Each
// piece of `text` that names its letters has its glyphs marked with them, and each font's
// glyph-to-letter map names the letters of every glyph the pieces drew; a page whose text
// objects do not match the pieces drawn on it is left as written.
QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes, const TextLayer &text = {});

// A long flowing document is painted in parts, each on a thread of its own: a part is finished
// as above on its thread, and the parts are joined, pages in order, into one document that
// keeps the first part's catalogue and information (title, creator) and each part's fonts. A
// part written `backToFront` holds its pages last first; a part that is null holds none.
struct FinishedPart;
std::shared_ptr<FinishedPart> finishPart(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                         const TextLayer &text, bool backToFront);
QByteArray joinParts(std::vector<std::shared_ptr<FinishedPart>> parts);

} // namespace Pdf
