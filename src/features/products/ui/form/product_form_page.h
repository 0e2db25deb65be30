#pragma once

#include "core/utils/json.h"
#include "core/widgets/retranslatable.h"
#include "features/products/data/label_job.h"
#include "features/products/data/product.h"
#include "features/products/data/products_api.h"

#include <QByteArray>
#include <QHash>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class AppServices;
class AsyncButton;
class LeaveGuard;
class PageScaffold;
class ProductFormData;
class ProductFormSections;
class QScrollArea;
class QVBoxLayout;

// Creates or edits one product: a plain one in one request, or one in colours and sizes as a
// parent plus one variant per cell. Closes with true after a save or a delete; leaving with
// unsaved changes asks first.
class ProductFormPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1180;
    static constexpr int kPictureWidth = 800;
    static constexpr int kPictureQuality = 80;

    // Both ids empty: a new product; a parent id alone: a new variant of it.
    ProductFormPage(AppServices &services, std::optional<qint64> productId, std::optional<qint64> parentId,
                    QWidget *parent = nullptr);
    ~ProductFormPage() override;

    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> remove();
    QCoro::Task<> pickPicture();

    // None until loaded.
    ProductFormData *data() const { return m_data.get(); }
    ProductFormSections *sections() const { return m_sections; }
    LeaveGuard *guard() const { return m_guard; }
    AsyncButton *saveButton() const { return m_save; }
    std::exception_ptr loadError() const { return m_loadError; }
    const std::optional<QByteArray> &pickedPicture() const { return m_picked; }
    bool isNew() const { return !m_productId; }
    // Whether the colours and sizes editor shows.
    bool showsMatrix() const;

    // A picture file made ready to send: at most 800 px wide, JPEG at quality 80; none when
    // the bytes are not a picture.
    static std::optional<QByteArray> preparePicture(const QByteArray &file);

Q_SIGNALS:
    // After a save, before the page goes: the sticker lines of the variants created with an
    // opening quantity (one per variant, as many copies as pieces), for the sticker dialog.
    void saved(const QList<LabelJob> &labelJobs);

public:
    // What was typed lives in the data, so the form is drawn again in the new words with it.
    void retranslate() override;

private:
    QCoro::Task<QList<LabelJob>> saveWithOptions(bool includeCost, bool isNew);
    QCoro::Task<> fetchPicture(QString url);
    QCoro::Task<> createCategory();
    QCoro::Task<> createBrand();
    void prefillVariant(const Product &parent);
    void render();
    void renderSoon();
    void edited();
    void leave(std::optional<bool> result);
    QString layoutKey() const;

    AppServices *m_services;
    ProductsApi m_api;
    std::optional<qint64> m_productId;
    std::optional<qint64> m_parentId;
    std::unique_ptr<ProductFormData> m_data;
    std::optional<Product> m_loaded;
    std::optional<QByteArray> m_picked;
    std::optional<QByteArray> m_remotePicture;
    std::exception_ptr m_loadError;
    QList<json::object> m_categories;
    QList<json::object> m_brands;
    QList<json::object> m_units;
    QHash<QString, QString> m_cellTexts;
    bool m_loading = false;
    bool m_renderQueued = false;
    QString m_shownKey;

    LeaveGuard *m_guard = nullptr;
    PageScaffold *m_scaffold = nullptr;
    AsyncButton *m_save = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_shown = nullptr;
    ProductFormSections *m_sections = nullptr;
};
