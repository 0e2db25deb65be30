#pragma once

#include "core/utils/json.h"
#include "features/pos/data/cart_state.h"

#include <QWidget>

#include <functional>
#include <optional>

class FitLabel;
class Kbd;
class QCheckBox;
class QLabel;
class QToolButton;

// The chosen customer or supplier at the top of the checkout column; a tap anywhere picks
// another.
class ClientTile final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        std::optional<json::object> contact{};
        // Shown without a contact, or for a contact without a name.
        QString placeholder{};
        std::function<void()> onPick{};
        // None while no contact is chosen: the tile then shows a search icon.
        std::function<void()> onClear{};
    };

    explicit ClientTile(Params params, QWidget *parent = nullptr);
    void setParams(Params params);

    QString title() const;
    // Empty when the contact owes nothing and is owed nothing.
    QString balanceLine() const;
    // The clear button; none while no contact is chosen.
    QToolButton *clearButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();

    Params m_params;
    QLabel *m_title = nullptr;
    QLabel *m_balance = nullptr;
    QToolButton *m_end = nullptr;
    // The end button's glyph as drawn: a new icon lays the tile out again.
    char16_t m_endGlyph = 0;
};

// The bill on a dark card: the total in large figures, then the line count, subtotal, tax
// and discount.
class TotalCard final : public QWidget
{
    Q_OBJECT
public:
    explicit TotalCard(QWidget *parent = nullptr);
    void setState(const CartState &state);
    // Shows `state`'s total in the figure alone, ahead of the rest of the bill (setState): the
    // figure is what the cashier reads, and it is drawn with the scanned line.
    void showTotal(const CartState &state);

    QString totalText() const;
    QString billLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    QString totalOf(const CartState &state) const;

    CartState m_state;
    QLabel *m_caption = nullptr;
    FitLabel *m_figure = nullptr;
    QLabel *m_details = nullptr;
};

// The invoice discount button, with the discount when there is one.
class DiscountButton final : public QWidget
{
    Q_OBJECT
public:
    explicit DiscountButton(std::function<void()> onPressed, QWidget *parent = nullptr);
    void setDiscount(double discount);
    QString text() const;
    void click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();

    std::function<void()> m_onPressed;
    double m_discount = 0;
    QLabel *m_label = nullptr;
};

// Print after completion: a check box line with an icon, the label and the F9 key cap.
class PrintToggle final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        // None reads "Print receipt".
        std::optional<QString> label{};
        char16_t icon{};
        bool value = false;
        std::function<void(bool)> onChanged{};
    };

    explicit PrintToggle(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    bool value() const { return m_params.value; }
    QString text() const;
    QCheckBox *box() const { return m_box; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    void report();

    Params m_params;
    QCheckBox *m_box = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    // The icon as drawn, and at which pixel ratio: the panel gives its params again on every
    // change of the cart.
    std::optional<std::pair<char16_t, qreal>> m_shownIcon;
};
