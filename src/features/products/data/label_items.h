#pragma once

#include "core/printing/templates/label_pdf.h"
#include "features/products/data/label_job.h"

#include <QList>

#include <QCoroTask>

#include <vector>

class ApiClient;
class CatalogStore;

// The stickers of a request, one per job with copies, in job order. Every sticker carries a
// barcode stored with its product: a product (or the parent of a variant) that has none gets
// one and is saved first, so the code printed is the code the till will look up. The
// `includeCost` flag says whether the user may see costs (only then is a cost sent with
// such a save). Throws the client's failures, and Json::FormatError when a saved product
// still has no barcode; products saved before a failure keep their new codes.
QCoro::Task<std::vector<LabelItem>> labelItems(ApiClient &api, CatalogStore &catalog, bool includeCost,
                                               QList<LabelJob> jobs);
