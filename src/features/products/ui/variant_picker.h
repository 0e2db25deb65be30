#pragma once

#include "features/products/data/variant_choice.h"

#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class OverlayRoute;
class QPushButton;

// Asks which variants of a group product to take. A product that is not a group gives
// [(product, 1)] at once. At the till one tap takes one variant; on a purchase the received
// quantity of each is typed. Cancelled or dismissed: an empty list.
QCoro::Task<QList<VariantPick>> pickVariants(QWidget *context, Product product, QHash<qint64, double> inCart,
                                             std::optional<qint64> warehouseId, bool purchase = false);

// The picker's content: a colour-by-size table for two options, else a flowing list.
class VariantDialog final : public QWidget
{
    Q_OBJECT
public:
    VariantDialog(const Product &product, bool purchase, QHash<qint64, double> inCart,
                  std::optional<qint64> warehouseId, int screenWidth, OverlayRoute *route, QWidget *parent = nullptr,
                  const QWidget *language = nullptr);

    // The dialog's width for its content, padding included.
    int preferredWidth() const { return m_size.contentWidth + 48; }
    bool usesGrid() const { return !m_axes.isEmpty(); }
    // The cell of each variant, by id: a button at the till, a field's box on a purchase.
    QWidget *cellOf(qint64 variantId) const { return m_cells.value(variantId); }
    QLineEdit *fieldOf(qint64 variantId) const { return m_fields.value(variantId); }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Closes with the typed quantities (purchase).
    void confirm();
    // Closes with one of `variant` (till).
    void take(const Product &variant);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *cell(const Product &variant, const QString &label);

    Product m_product;
    bool m_purchase;
    QHash<qint64, double> m_inCart;
    std::optional<qint64> m_warehouseId;
    QList<Product> m_variants;
    VariantAxes m_axes;
    VariantChoice::Size m_size;
    QPointer<OverlayRoute> m_route;
    QHash<qint64, QWidget *> m_cells;
    QHash<qint64, QLineEdit *> m_fields;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_focused = false;
};
