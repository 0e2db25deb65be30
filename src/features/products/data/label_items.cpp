#include "features/products/data/label_items.h"

#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "features/products/data/product_form_data.h"
#include "features/products/data/products_api.h"

#include <QHash>

#include <optional>

namespace {

// Gives `source` a barcode and saves it: its SKU becomes the code when it has one (weighed
// goods excepted, whose SKU is the scale's code), else a new in-store number.
QCoro::Task<Product> labelItemsAssignBarcode(ProductsApi api, bool includeCost, Product source)
{
    ProductFormData data(&source, source.parentId());
    if (data.code.trimmed().isEmpty() || source.isWeighted())
        data.barcodeRows.append(BarcodeRow{BarcodeEditor::generate()});
    Product saved = co_await api.save(data.toFields(includeCost, false), source.id());
    co_return saved;
}

} // namespace

QCoro::Task<std::vector<LabelItem>> labelItems(ApiClient &apiClient, CatalogStore &catalog, bool includeCost,
                                               QList<LabelJob> jobs)
{
    ProductsApi api(apiClient, catalog);
    // Parents fetched or given a code during this call: later variants of the same parent
    // reuse them instead of fetching (or numbering) it again.
    QHash<qint64, Product> parents;
    std::vector<LabelItem> items;
    for (const LabelJob &job : jobs) {
        if (job.copies <= 0)
            continue;
        std::optional<Product> subject = job.variant;
        Product source = job.product;
        if (const std::optional<qint64> parentId = job.product.parentId(); parentId && !job.product.mainBarcode()) {
            if (const auto found = parents.constFind(*parentId); found != parents.constEnd()) {
                source = *found;
            } else {
                QCoro::Task<Product> fetch = api.show(*parentId);
                source = co_await std::move(fetch);
                parents.insert(*parentId, source);
            }
            subject = job.product;
        }
        if (!source.mainBarcode()) {
            QCoro::Task<Product> assign = labelItemsAssignBarcode(api, includeCost, source);
            source = co_await std::move(assign);
            if (subject)
                parents.insert(source.id(), source);
        }
        const std::optional<QString> barcode = source.mainBarcode();
        if (!barcode || barcode->trimmed().isEmpty())
            throw Json::FormatError("the saved product has no barcode");
        const Product shown = subject.value_or(source);
        LabelItem item;
        item.name = shown.displayName();
        item.barcode = *barcode;
        item.price = shown.value(ProductKey::sellPrice).toDouble();
        item.sku = source.sku();
        item.copies = job.copies;
        items.push_back(std::move(item));
    }
    co_return items;
}
