#pragma once

#include "core/store/store_profile.h"
#include "core/utils/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppField;
class ProductFormData;
class SegmentedChoice;
class QAbstractButton;

// The body of the product form over its data: the main and price cards, the colours and sizes
// editor, then the stock and flags. Every control writes straight into the data; controls
// that are not text fields then call `onChanged`.
class ProductFormSections final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPicture = 96;

    struct Params
    {
        ProductFormData *data = nullptr;
        bool isNew = true;
        const QList<json::object> *categories = nullptr;
        const QList<json::object> *brands = nullptr;
        const QList<json::object> *units = nullptr;
        std::function<void()> pickPicture = {};
        std::function<void()> onChanged = {};
        // After a typed edit: the form's dirty state may have moved.
        std::function<void()> onEdited = {};
        bool matrix = false;
        // The picture the box shows: the one picked here, else the product's own.
        std::optional<QByteArray> picture = {};
        QHash<QString, QString> *cellTexts = nullptr;
        StoreProfile profile = {};
        bool canViewCost = false;
        // None: no create entry in the category or brand chooser.
        std::function<void()> createCategory = {};
        std::function<void()> createBrand = {};
    };

    explicit ProductFormSections(Params params, QWidget *parent = nullptr);

    // Runs every field's check and shows the messages; true when all pass.
    bool validate();
    // A field by its label, for tests and focus; none when not shown.
    AppField *field(const QString &label) const;
    QAbstractButton *pictureBox() const { return m_picture; }
    SegmentedChoice *typeChoice() const { return m_type; }

    // "Max discount %": the value read as a number (0 when it is not one) may not exceed 100.
    static std::optional<QString> notAbove100(const QString &text, const QString &message);

private:
    QWidget *mainCard();
    QWidget *priceCard();
    QWidget *options();
    AppField *text(const QString &label, QString *target, std::optional<QString> helper = std::nullopt,
                   std::function<std::optional<QString>(const QString &)> check = {}, int lines = 1);
    AppField *number(const QString &label, QString *target, int decimals,
                     std::function<std::optional<QString>(const QString &)> check, std::optional<QString> helper = std::nullopt);
    QWidget *toggle(const QString &label, bool *target);
    void changed();

    Params m_params;
    QList<AppField *> m_fields;
    QAbstractButton *m_picture = nullptr;
    SegmentedChoice *m_type = nullptr;
};
