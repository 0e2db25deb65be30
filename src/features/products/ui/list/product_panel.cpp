/*
 * Shows one product in a side panel: a picture box on top, then sections of figures and the action
 * buttons. The panel copies the product and reads it once, in the constructor, so later changes
 * show only in a newly made panel. The picture is the one part that arrives later: the header
 * starts a detached download and repaints when it ends. Rights, warehouse names and language come
 * from the context widget, which is read only during construction.
 */
#include "features/products/ui/list/product_panel.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/network/remote_fetch.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/utils/json.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/detail_panel.h"
#include "features/products/data/product_form_data.h"
#include "features/products/data/products_list_rules.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/list/texts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr QColor kHeaderGround = AppColors::rgb(0xECF7F6);
constexpr qint64 kPanelPictureMaxBytes = 8 * 1024 * 1024;
constexpr std::chrono::milliseconds kPanelPictureTimeout(15000);

// One fetcher for every panel: it carries no token and refuses anything but http(s).
RemoteFetch &panelPictures()
{
    // The fetcher is a child of the application object and dies with it. The QPointer then reads
    // null, so a later call makes a new fetcher instead of returning a dead one.
    static QPointer<RemoteFetch> fetch;
    if (!fetch)
        fetch = new RemoteFetch(nullptr, QCoreApplication::instance());
    return *fetch;
}

QString panelMoney(const json::object &map, std::string_view key)
{
    return Fmt::money(Fmt::toDouble(Json::find(map, key)));
}

} // namespace

// Trimming makes an address of blanks count as no address, so the icon is shown and no download
// starts.
ProductPanelHeader::ProductPanelHeader(const Product &product, QWidget *parent)
    : QWidget(parent), m_url(product.imageUrl().value_or(QString()).trimmed()),
      m_icon(product.isWeighted() ? AppIcons::scale : AppIcons::inventory)
{
    setObjectName(QStringLiteral("productPanelHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_url.isEmpty())
        return;
    // The pointer and the address are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda at the end of this statement.
    // The QPointer tells after the wait whether the header still exists.
    Uncaught::detach([](QPointer<ProductPanelHeader> self, QString url) -> QCoro::Task<> {
        QImage image;
        try {
            QCoro::Task<QByteArray> getting = panelPictures().get(QUrl(url), kPanelPictureTimeout, kPanelPictureMaxBytes);
            const QByteArray body = co_await std::move(getting);
            // Bytes that are no readable picture give a null image without throwing, so they end
            // in the same failed state as a download that threw.
            image = QImage::fromData(body);
        } catch (...) {
            // A picture that cannot be had (or an address that is not a web one) leaves the
            // box empty; the panel works without it.
        }
        if (!self)
            co_return;
        self->m_image = image;
        self->m_failed = image.isNull();
        self->update();
    }(this, m_url));
}

// There are three states: a picture is drawn when there is one, the icon when there is no address,
// and the bare ground when there is an address but no image, be it still coming or failed.
void ProductPanelHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, kHeaderGround);
    if (!m_image.isNull()) {
        // Cover: the picture fills the box, its overflow cut evenly on both sides.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        // For a box of 400 × 140 and a picture of 800 × 600, the scaled size is 400 × 300 and the
        // target starts at y = (140 - 300) / 2 = -80, so 80 pixels are lost above and below.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        // Without the clip the picture's square corners would cover the rounded ones.
        painter.setClipPath(path);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    } else if (m_url.isEmpty()) {
        const QRect box(width() / 2 - kIcon / 2, height() / 2 - kIcon / 2, kIcon, kIcon);
        AppIcons::icon(m_icon, AppColors::brand).paint(&painter, box);
    }
}

ProductPanel::ProductPanel(const Product &product, std::function<void()> onClose, std::function<void()> onEdit,
                           const QWidget *context, QWidget *parent)
    : QWidget(parent), m_product(product)
{
    const ProductsListTexts texts(l10nOf(context));
    const json::object &map = product.json();
    const bool seesCost = can(context, QStringLiteral("products.view_cost"));
    QList<json::object> warehouses;
    QList<qint64> branch;
    // Without a session both lists stay empty and the panel is still built; stock rows then carry
    // the bare warehouse key.
    try {
        const Session session = sessionOf(context);
        warehouses = session.warehouses();
        branch = session.branchWarehouseIds();
    } catch (const NoActiveSession &) {
    }

    DetailSection price(texts.panelPrice());
    price.add(texts.panelSellingPrice(), panelMoney(map, "sell_price"));
    if (seesCost) {
        price.add(texts.panelCostPrice(), panelMoney(map, "cost_price"));
        if (const std::optional<double> margin = ProductsListRules::marginPercent(product))
            price.add(texts.panelMargin(), QString::number(*margin, 'f', 1) + QLatin1Char('%'));
    }
    if (const std::optional<double> wholesale = product.wholesalePrice())
        price.add(texts.panelWholesalePrice(), Fmt::money(*wholesale));
    if (const std::optional<double> minimum = product.minPrice())
        price.add(texts.panelMinimumPrice(), Fmt::money(*minimum));
    if (product.taxRate() > 0) {
        const json::value rate(product.taxRate());
        price.add(texts.panelTaxRate(), ProductFormData::numberText(&rate) + QLatin1Char('%'));
    }

    DetailSection stock(texts.panelStock());
    if (product.trackStock()) {
        for (const auto &entry : product.stock()) {
            // Stock is keyed by warehouse id as text, so ids are compared as strings: key "3"
            // takes the name of the warehouse with id 3. A key that matches no warehouse stays as
            // the label, so its quantity is still listed.
            const QString key = Json::qstr(entry.key());
            QString label = key;
            for (const json::object &warehouse : std::as_const(warehouses))
                if (QString::number(Json::intOpt(warehouse, "id").value_or(-1)) == key) {
                    label = Json::text(warehouse, "name");
                    break;
                }
            stock.add(label, Fmt::qty(Fmt::toDouble(entry.value())));
        }
        stock.add(texts.panelAlertMeAt(), Fmt::qty(Fmt::toDouble(Json::find(map, "reorder_level"))));
    }

    DetailSection variants(texts.panelSizesColors());
    if (product.isGroup())
        for (const Product &variant : product.variants())
            variants.add(variant.optionLabel(), Fmt::qty(variant.stockInBranch(branch)));

    DetailSection barcodes(texts.panelBarcodes());
    for (const json::object &entry : product.barcodes()) {
        // A multiplier of 12 with the label Box reads "× 12 Box"; a blank label adds nothing, not
        // even the space.
        QString value = QStringLiteral("× ") + Fmt::qty(Fmt::toDouble(Json::find(entry, "multiplier")));
        const QString label = Json::text(entry, "label").trimmed();
        if (!label.isEmpty())
            value += QLatin1Char(' ') + label;
        barcodes.add(Json::text(entry, "barcode"), value);
    }

    DetailSection details(texts.panelDetails());
    const QString type = Json::text(map, "type");
    details.add(texts.panelProductType(), type == QLatin1String("weighted")  ? texts.panelByWeight()
                                          : type == QLatin1String("service") ? texts.panelService()
                                                                              : texts.panelByPiece());
    // A flag counts only when the field is present and is a JSON true; a 1 or the text "true" does
    // not.
    const auto flag = [&](std::string_view key) {
        const json::value *v = Json::find(map, key);
        return v && v->is_bool() && v->get_bool();
    };
    if (flag("track_expiry"))
        details.add(texts.panelHasExpiry(), QStringLiteral("✓"));
    if (flag("track_serials"))
        details.add(texts.panelHasSerials(), QStringLiteral("✓"));
    for (const auto &entry : product.specs())
        details.add(Json::qstr(entry.key()), Json::text(entry.value()));

    QList<QWidget *> actions;
    if (can(context, QStringLiteral("products.update"))) {
        auto *edit = new QPushButton(AppIcons::icon(AppIcons::edit, Qt::white), texts.panelEdit());
        edit->setObjectName(QStringLiteral("panelEdit"));
        AppButtons::confirm(edit);
        // Calling an empty std::function throws, so a panel made without an edit action ignores
        // the click.
        connect(edit, &QPushButton::clicked, this, [onEdit] {
            if (onEdit)
                onEdit();
        });
        actions.append(edit);
    }
    auto *labels = new QPushButton(AppIcons::icon(AppIcons::qrCode, AppColors::brand), texts.listPrintLabels());
    labels->setObjectName(QStringLiteral("panelLabels"));
    AppButtons::secondary(labels);
    // The panel itself is the screen of the dialog, and the job is made from the panel's copy of
    // the product at the moment of the click.
    connect(labels, &QPushButton::clicked, this, [this] { Uncaught::detach(showLabelDialog(this, {LabelJob{m_product, 1}})); });
    actions.append(labels);

    m_header = new ProductPanelHeader(product);
    m_detail = new DetailPanel({.title = product.displayName(),
                                .onClose = std::move(onClose),
                                .header = m_header,
                                .sections = {price, stock, variants, barcodes, details},
                                .actions = actions});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The detail view was made without a parent; adding it to this layout makes the panel its
    // owner.
    column->addWidget(m_detail);
}
