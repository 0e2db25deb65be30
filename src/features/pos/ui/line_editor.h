#pragma once

#include "features/pos/data/cart_line.h"
#include "features/pos/data/line_edit.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class AppField;
class AppLocalizations;
class CartCubit;
class OverlayRoute;
class QPushButton;

// Edits one line of the cart in a sheet: quantity or weight, price, item discount, batch and
// expiry (purchases of products that track expiry), serials, or deletes it. Completes when the
// sheet closes. What may be changed follows the signed-in user's rights; a purchase may change
// everything.
QCoro::Task<> editLine(QWidget *context, CartCubit &cart, qsizetype index, CartLine line, bool focusPrice = false);

// The rights of the user signed in where `context` sits, on a sale or a purchase.
LineRights lineRightsOf(const QWidget *context, bool purchase);

// The sheet's content; `route` closes it.
class LineEditor final : public QWidget
{
    Q_OBJECT
public:
    // `language`: the widget whose language the sheet speaks (the opener: the sheet itself has
    // no parent yet while it is made), read once; none takes the parent's. The cart is held
    // guarded: the screen that owns it may go while the sheet is still up.
    LineEditor(CartCubit &cart, qsizetype index, CartLine line, LineRights rights, bool focusPrice,
               OverlayRoute *route, QWidget *parent = nullptr, const QWidget *language = nullptr);

    AppField *quantityField() const { return m_quantity; }
    // None without the right to change them, or on a line that has none.
    AppField *priceField() const { return m_price; }
    AppField *discountField() const { return m_discount; }
    AppField *batchField() const { return m_batch; }
    AppField *expiryField() const { return m_expiry; }
    AppField *serialsField() const { return m_serials; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }
    // The field that takes the focus at opening.
    AppField *firstFocus() const;
    LineEditTexts texts() const;

    // Saves and closes; stays open when the discount is above the cap.
    bool save();
    void remove();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void close();

    QPointer<CartCubit> m_cart;
    qsizetype m_index;
    CartLine m_line;
    LineRights m_rights;
    bool m_focusPrice;
    QPointer<OverlayRoute> m_route;
    LineEditTexts m_opened;
    AppField *m_quantity = nullptr;
    AppField *m_price = nullptr;
    AppField *m_discount = nullptr;
    AppField *m_batch = nullptr;
    AppField *m_expiry = nullptr;
    AppField *m_serials = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    bool m_focused = false;
    const AppLocalizations *m_l10n;
};
