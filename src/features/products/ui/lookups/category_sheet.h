#pragma once

#include "core/utils/json.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class AppField;
class OverlayRoute;
class ProductsApi;
class QAbstractButton;

// Creates or edits one category: its name and its icon. A new category takes its colour from
// the palette by how many categories the caller counted; an edited one keeps its own.
class CategorySheet final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 480;
    static constexpr int kTile = 44;
    static constexpr int kTileGap = 8;

    CategorySheet(OverlayRoute &route, ProductsApi api, int count, std::optional<json::object> category,
                  QWidget *parent = nullptr);

    // The palette colour of a new category, "#" and six lower-case hex digits.
    static QString colorFor(int count);

    QString chosenIcon() const { return m_icon; }
    AppField *nameField() const { return m_name; }
    QList<QAbstractButton *> tiles() const { return m_tiles; }

private:
    QCoro::Task<> save();
    void choose(const QString &key);

    OverlayRoute *m_route;
    std::unique_ptr<ProductsApi> m_api;
    int m_count;
    std::optional<json::object> m_category;
    QString m_icon;
    AppField *m_name;
    QList<QAbstractButton *> m_tiles;
};

// Shows the sheet over `context` (at most 480 px wide); the saved category, none when
// dismissed.
QCoro::Task<std::optional<json::object>> showCategorySheet(QWidget *context, int count,
                                                           std::optional<json::object> category = std::nullopt);
