#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class AfterPaint;
class CartCubit;
class CatalogStore;
class QHBoxLayout;
class QScrollArea;
class QToolButton;

// The tabs above the cart list: the open cart first, then every parked cart, oldest first,
// each with its owner or parking time, its number of lines and its total. A parked tab brings
// its cart back; the plus parks the open cart.
class HeldStrip final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    HeldStrip(CartCubit &cart, CatalogStore &catalog, QWidget *parent = nullptr);

    // The open cart's tab first.
    QList<QToolButton *> tabs() const;
    QToolButton *holdButton() const { return m_hold; }

    // Brings back the held cart at `index` with the catalogue's current products. A click
    // while an earlier one is still looking its products up is ignored.
    QCoro::Task<> resume(qsizetype index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    CartCubit &m_cart;
    CatalogStore &m_catalog;
    bool m_resuming = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_tabsBox = nullptr;
    QList<QPointer<QToolButton>> m_tabs;
    // What the parked carts' tabs read: while it stays, so do they.
    QStringList m_heldTexts;
    QToolButton *m_hold = nullptr;
    AfterPaint *m_afterCart = nullptr;
};
