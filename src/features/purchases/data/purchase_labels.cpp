/*
 * Builds sticker jobs from purchase lines in one pass, copying each product into its job; the
 * lines themselves are only read.
 */
#include "features/purchases/data/purchase_labels.h"

#include "features/pos/data/cart_line.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPurchaseMaxCopies = 999;

} // namespace

QList<LabelJob> purchaseLabelJobs(const QList<CartLine> &lines)
{
    QList<LabelJob> jobs;
    for (const CartLine &line : lines) {
        const Product &product = line.product();
        const QString type = Json::text(product.json(), ProductKey::type);
        if (type == QLatin1String(ProductType::service.data(), qsizetype(ProductType::service.size())))
            continue;
        int copies = 1;
        if (!product.isWeighted()) {
            // A nudge below the whole number keeps 3.0000000001 from asking for a fourth sticker.
            const double wanted = std::ceil(line.quantity() - 1e-9);
            // The clamp comes before the cast so that a huge quantity cannot overflow int: 2.5
            // gives 3, 0 gives 1, 5000 gives 999.
            copies = int(std::clamp(wanted, 1.0, double(kPurchaseMaxCopies)));
        }
        jobs.append(LabelJob{product, copies});
    }
    return jobs;
}
