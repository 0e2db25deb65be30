// The finishing declared in pdf_document.h needs the PDF library, which only the documents
// module links: these definitions hand each call over to it.
#include "core/printing/pdf_document.h"

#include "core/modules/documents_module.h"
#include "core/modules/modules.h"

namespace Pdf {

QByteArray finishDocument(const QByteArray &written, const std::vector<QSizeF> &sizes, const TextLayer &text)
{
    return Modules::documents().finishDocument(written, sizes, text);
}

std::shared_ptr<FinishedPart> finishPart(const QByteArray &written, const std::vector<QSizeF> &sizes,
                                         const TextLayer &text, bool backToFront)
{
    return Modules::documents().finishPart(written, sizes, text, backToFront);
}

QByteArray joinParts(std::vector<std::shared_ptr<FinishedPart>> parts)
{
    return Modules::documents().joinParts(std::move(parts));
}

} // namespace Pdf
