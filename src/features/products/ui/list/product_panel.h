#pragma once

#include "features/products/data/product.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class DetailPanel;

// The picture box at the top of the product panel: the picture cover-fitted when the product
// has one, else a big teal icon; a picture that cannot be had leaves the box empty.
class ProductPanelHeader final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 140;
    static constexpr int kRadius = 12;
    static constexpr int kIcon = 56;

    explicit ProductPanelHeader(const Product &product, QWidget *parent = nullptr);

    // True once the picture arrived; false while it is coming or when it failed.
    bool hasPicture() const { return !m_image.isNull(); }
    bool failed() const { return m_failed; }
    bool showsIcon() const { return m_url.isEmpty(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_url;
    char16_t m_icon;
    QImage m_image;
    bool m_failed = false;
};

// The side panel of the products list: prices, stock per warehouse, sizes and colours,
// barcodes and details of one product as it was chosen, with Edit and sticker printing.
// `context` is the screen it opens from (its user, warehouses and language).
class ProductPanel final : public QWidget
{
    Q_OBJECT
public:
    ProductPanel(const Product &product, std::function<void()> onClose, std::function<void()> onEdit,
                 const QWidget *context, QWidget *parent = nullptr);

    const Product &product() const { return m_product; }
    DetailPanel *detail() const { return m_detail; }
    ProductPanelHeader *header() const { return m_header; }

private:
    Product m_product;
    DetailPanel *m_detail;
    ProductPanelHeader *m_header;
};
