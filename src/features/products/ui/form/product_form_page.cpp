/*
 * Loads, shows and saves the form for one product: an existing one, a new one, or a new variant of
 * a parent. load() fills m_data and the lookup lists, render() builds the widgets from them, and
 * the controls call back into renderSoon() or edited(), which keep the leave guard current and
 * rebuild the form only when layoutKey() has changed. save() sends a single product, or leaves a
 * matrix of options to saveWithOptions(). The coroutines can outlive the page, so they hold a
 * QPointer to it and test it after waiting, before they touch members.
 */
#include "features/products/ui/form/product_form_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/files/picked_image.h"
#include "core/network/remote_fetch.h"
#include "core/platform/file_selector.h"
#include "core/services/app_services.h"
#include "core/store/store_profile.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_state.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "features/products/data/catalog_store.h"
#include "features/products/data/product_form_data.h"
#include "features/products/texts.h"
#include "features/products/ui/form/product_form_sections.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/products/ui/lookups/category_sheet.h"

#include "core/widgets/desk/desk_top_bar.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr auto kPictureTimeout = std::chrono::seconds(15);
// A picture file larger than this is not read: no shop photo needs it.
constexpr qint64 kMaxPictureFile = 40 * 1024 * 1024;

// Never throws: when the session can't be had, as before the page stands in the screen tree, the
// profile for an absent shop kind is used, so render() can run from the constructor.
const StoreProfile &profileOf(const QWidget *widget)
{
    try {
        const Session session = sessionOf(widget);
        return StoreProfile::of(&session);
    } catch (...) {
        return StoreProfile::of(std::optional<QString>());
    }
}

// A failed lookup counts as "not allowed", so buttons and cost fields stay hidden until the user's
// rights can be read. render() asks again each time it runs.
bool mayDo(const QWidget *widget, const char *key)
{
    try {
        return can(widget, QString::fromLatin1(key));
    } catch (...) {
        return false;
    }
}

void syncAfterFormChange(const QWidget *widget)
{
    if (AppScope *scope = scopeOf(widget); scope && scope->syncCubit())
        scope->syncCubit()->syncNow();
}

// The shortest text of a number, whole numbers with one decimal (a parent's 0 gives "0.0").
QString variantPriceText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // 12.5 stays "12.5" while 12 becomes "12.0".
    return text.contains(QLatin1Char('.')) ? text : text + QStringLiteral(".0");
}

} // namespace

ProductFormPage::ProductFormPage(AppServices &services, std::optional<qint64> productId, std::optional<qint64> parentId,
                                 QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_services(&services), m_api(*services.api, *services.catalog), m_productId(productId),
      m_parentId(parentId)
{
    const ProductsTexts texts(l10nOf(this));
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);

    QList<QWidget *> actions;
    if (m_productId) {
        auto *remove = new QToolButton;
        // render() finds the button again by this name to show or hide it.
        remove->setObjectName(QStringLiteral("deleteProduct"));
        AppButtons::icon(remove);
        remove->setIcon(AppIcons::icon(AppIcons::deleteBin, AppColors::red));
        connect(remove, &QToolButton::clicked, this, [this] { this->remove(); });
        remove->hide(); // shown once the user's rights are known
        actions.append(remove);
    }
    m_save = new AsyncButton({.label = texts.formSave(), .onPressed = [this] { return save(); }, .icon = AppIcons::save});
    ScriptName::set(m_save, QStringLiteral("saveProduct"));
    m_scaffold = new PageScaffold({.title = QString(),
                                   .body = body,
                                   .icon = AppIcons::article,
                                   .actions = actions,
                                   .bottomBar = m_save,
                                   .maxWidth = kMaxWidth,
                                   .bodySpans = true});
    // The guard must exist before the first render(), which ends in edited() and sets the guard's
    // dirty state.
    m_guard = new LeaveGuard(m_scaffold, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    // With no data and no error yet, this first pass shows the loading view.
    render();
    // Loaded once the page stands in the screen tree, where the signed-in user is known.
    QTimer::singleShot(0, this, [this] { load(); });
}

ProductFormPage::~ProductFormPage() = default;

void ProductFormPage::retranslate()
{
    if (m_save) {
        m_save->setLabel(ProductsTexts(l10nOf(this)).formSave());
        // The form is rebuilt in the new language one event loop turn later. The flag is shared
        // with renderSoon(), so a rebuild already waiting is not queued twice. The values typed so
        // far are in m_data and not in the widgets, so they outlast the rebuild.
        if (!m_renderQueued) {
            m_renderQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_renderQueued = false;
                render();
            });
        }
    }
}

bool ProductFormPage::showsMatrix() const
{
    if (!m_data)
        return false;
    // A variant has no options of its own, whether it is being made under a parent or was loaded
    // with one.
    if (m_parentId || (m_loaded && m_productId && m_loaded->parentId()))
        return false;
    // A product that already has variants keeps its matrix even in a shop whose profile doesn't
    // use colours and sizes; otherwise they could not be seen here.
    return profileOf(this).colorsAndSizes || !m_data->matrix.existingKeys().isEmpty();
}

// Fetches the lookup lists and the product one after another, then moves them into the members
// together. A failure on the way leaves m_data unset, so render() shows the error with a retry
// that calls this again. m_loading turns away a second call while one is running.
QCoro::Task<> ProductFormPage::load()
{
    if (m_loading)
        co_return;
    QPointer<ProductFormPage> self(this);
    m_loading = true;
    m_loadError = nullptr;
    render();
    // Copied before the first await, since the page and its members may be gone when a request
    // returns.
    const std::optional<qint64> productId = m_productId;
    const std::optional<qint64> parentId = m_parentId;
    CatalogStore &catalog = *m_services->catalog;
    ProductsApi api = m_api;
    try {
        double tax = 0;
        try {
            // Without a session the rate stays 0, which below means no default tax.
            tax = Fmt::toDouble(Json::find(sessionOf(this).settings(), "default_tax_rate"));
        } catch (const NoActiveSession &) {
        }
        QList<json::object> categories = co_await catalog.categories();
        QList<json::object> brands = co_await catalog.brands();
        QList<json::object> units = co_await catalog.units();
        std::optional<Product> loaded;
        if (productId)
            loaded = co_await api.show(*productId);
        else if (parentId)
            loaded = co_await api.show(*parentId);
        // One test after the last await is enough, because the steps before it use only locals.
        if (!self)
            co_return;
        // The text goes into an input field, so grouping commas are taken out: "1,000" becomes
        // "1000".
        const std::optional<QString> defaultTax =
            tax > 0 ? std::optional(Fmt::qty(tax).remove(QLatin1Char(','))) : std::nullopt;
        // The product is passed only when editing. For a new variant, loaded holds the parent,
        // which must not be taken for the product itself; prefillVariant() copies the few values
        // wanted from it.
        auto data = std::make_unique<ProductFormData>(productId && loaded ? &*loaded : nullptr, parentId, defaultTax);
        m_categories = std::move(categories);
        m_brands = std::move(brands);
        m_units = std::move(units);
        m_loaded = loaded;
        m_data = std::move(data);
        if (!productId && parentId && loaded)
            prefillVariant(*loaded);
        // The shop's default for serial numbers applies only to a new standalone product; an
        // existing product or a new variant keeps what its form data says.
        if (!productId && !parentId)
            m_data->trackSerials = profileOf(this).serials;
        if (productId && loaded)
            m_data->matrix.load(loaded->variants());
        // Must come after the prefilling and the matrix, or those values would count as the user's
        // edits and leaving an untouched form would be held up.
        m_data->markClean();
    } catch (...) {
        if (!self)
            co_return;
        m_loadError = std::current_exception();
    }
    m_loading = false;
    // Runs after success and failure alike, and m_loading is cleared first so that the retry in
    // the error view is accepted.
    render();
    // A new product starts at its name.
    if (m_sections && isNew())
        if (AppField *name = m_sections->field(ProductsTexts(l10nOf(this)).productName()))
            QTimer::singleShot(0, name, [name] {
                if (name->editor())
                    name->editor()->setFocus();
            });
    // Started without waiting, so the form is usable while the picture is on its way. A picture
    // fetched earlier is not fetched again.
    if (m_data && m_loaded && m_loaded->imageUrl() && !m_remotePicture)
        fetchPicture(*m_loaded->imageUrl());
}

void ProductFormPage::prefillVariant(const Product &parent)
{
    // Only the name, prices and category come from the parent. They are a starting point the user
    // may change, unlike the shared values that saveWithOptions() pushes to existing variants.
    m_data->name = parent.name();
    m_data->sellPrice = variantPriceText(parent.sellPrice());
    m_data->costPrice = variantPriceText(parent.costPrice());
    m_data->categoryId = parent.categoryId();
}

// The address is taken by value because the coroutine goes on after load() has returned. Nobody
// awaits the result, so errors end in the catch below.
QCoro::Task<> ProductFormPage::fetchPicture(QString url)
{
    // Pictures live on other hosts: fetched without the API's token, capped, and only shown.
    QPointer<ProductFormPage> self(this);
    RemoteFetch fetch;
    try {
        QByteArray bytes = co_await fetch.get(QUrl(url), kPictureTimeout);
        if (!self)
            co_return;
        // Bytes that don't decode as an image are dropped here, so m_remotePicture holds only
        // something that can be drawn.
        if (!QImage::fromData(bytes).isNull()) {
            m_remotePicture = std::move(bytes);
            m_shownKey.clear();
            renderSoon();
        }
    } catch (...) {
        // No picture is shown; the form works without it.
    }
}

// Sums up the state that decides which widgets the form has. Plain text such as the name or a
// price is left out on purpose: typing must not rebuild the form under the cursor. A new field
// that shows or hides a control, or changes what a chooser lists, has to be added here or
// renderSoon() will not redraw for it.
QString ProductFormPage::layoutKey() const
{
    if (!m_data)
        return m_loadError ? QStringLiteral("error") : QStringLiteral("loading");
    const ProductFormData &d = *m_data;
    // Yes-or-no values are written as 0 or 1, and a missing id as -2, so going from no category to
    // category 5 changes the part from "-2" to "5". For the matrix only empty or not empty counts;
    // adding a second option causes no redraw.
    return QStringList{d.type,
                       QString::number(d.matrix.isEmpty()),
                       QString::number(d.trackExpiry),
                       QString::number(d.trackSerials),
                       QString::number(d.categoryId.value_or(-2)),
                       QString::number(d.brandId.value_or(-2)),
                       QString::number(d.unitId.value_or(-2)),
                       QString::number(m_categories.size()),
                       QString::number(m_brands.size()),
                       QString::number(m_picked.has_value()),
                       QString::number(m_remotePicture.has_value())}
        .join(QLatin1Char('/'));
}

void ProductFormPage::renderSoon()
{
    // Comes first because the guard has to learn of a change even when no redraw follows.
    edited();
    // Controls call back while handling their own event: the form is redrawn afterwards, and
    // only when what it shows depends on what changed.
    if (m_renderQueued || layoutKey() == m_shownKey)
        return;
    m_renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_renderQueued = false;
        // Compared again when the timer fires: a change undone in the meantime, such as a switch
        // turned on and off, needs no rebuild.
        if (layoutKey() != m_shownKey)
            render();
    });
}

void ProductFormPage::edited()
{
    // A picked picture is a change too: leaving would drop it.
    m_guard->setDirty(m_data && (m_data->dirty() || m_picked.has_value()));
}

// Throws away the shown content and builds it anew from the current state: the error, the loading
// view or the form. Focus and scroll position are read from the old widgets first and given to the
// new ones at the end, so the user doesn't notice the exchange.
void ProductFormPage::render()
{
    const ProductsTexts texts(l10nOf(this));
    const bool arabic = ArabicCheck::isArabic(l10nOf(this));
    const StoreProfile &profile = profileOf(this);
    // The title names the shop's own kind of item, known once the page is in the screen tree.
    m_scaffold->topBar()->setTitle(isNew() ? profile.add(arabic) : profile.edit(arabic));
    if (m_productId)
        if (auto *remove = m_scaffold->findChild<QToolButton *>(QStringLiteral("deleteProduct")))
            remove->setVisible(mayDo(this, "products.delete"));

    QString focused;
    // Climbs from the focused widget to the nearest ancestor with an object name, since the inner
    // editor of a field may have none. That name is how the matching widget is found in the new
    // form.
    if (QWidget *focus = QApplication::focusWidget(); focus && m_shown && m_shown->isAncestorOf(focus))
        for (QWidget *w = focus; w && w != m_shown; w = w->parentWidget())
            if (!w->objectName().isEmpty()) {
                focused = w->objectName();
                break;
            }
    int scrolled = 0;
    if (auto *scroll = qobject_cast<QScrollArea *>(m_shown))
        scrolled = scroll->verticalScrollBar()->value();

    QWidget *next = nullptr;
    // Cleared before the branches, so that save() finds no sections and does nothing while the
    // error or the loading view is shown.
    m_sections = nullptr;
    if (m_loadError) {
        next = new ErrorState(m_loadError, [this] { load(); });
    } else if (!m_data) {
        next = new LoadingView(6);
    } else {
        // A picture the user has just picked goes before the one stored with the product.
        const std::optional<QByteArray> picture = m_picked ? m_picked : m_remotePicture;
        // One right covers both new categories and new brands. Without it the functions stay
        // empty, which is how a LookupDropdown knows to leave out its create entry.
        const bool manage = mayDo(this, "categories.manage");
        m_sections = new ProductFormSections({
            .data = m_data.get(),
            .isNew = isNew(),
            .categories = &m_categories,
            .brands = &m_brands,
            .units = &m_units,
            .pickPicture = [this] { pickPicture(); },
            .onChanged = [this] { renderSoon(); },
            .onEdited = [this] { edited(); },
            .matrix = showsMatrix(),
            .picture = picture,
            .cellTexts = &m_cellTexts,
            .profile = profile,
            .canViewCost = mayDo(this, "products.view_cost"),
            .createCategory = manage ? std::function<void()>([this] { createCategory(); }) : std::function<void()>(),
            .createBrand = manage ? std::function<void()>([this] { createBrand(); }) : std::function<void()>(),
        },
                                             // Made inside the page: its words come from the page's language.
                                             this);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 40);
        column->addWidget(m_sections);
        column->addStretch();
        scroll->setWidget(PageScaffold::column(content, kMaxWidth));
        next = scroll;
    }
    if (m_shown) {
        m_body->removeWidget(m_shown);
        m_shown->hide();
        // Deleted later and not at once: the retry button of the error view runs load(), and
        // through it this method, while still handling its own click.
        m_shown->deleteLater();
    }
    m_shown = next;
    m_body->addWidget(next);
    // Recorded after the build, as the state that the next renderSoon() compares against.
    m_shownKey = layoutKey();
    edited();
    if (auto *scroll = qobject_cast<QScrollArea *>(next)) {
        QPointer<QScrollArea> kept(scroll);
        // Deferred because the new scroll area has no layout yet: its bar's range is still empty
        // and would clamp the value to 0.
        QTimer::singleShot(0, scroll, [kept, scrolled] {
            if (kept)
                kept->verticalScrollBar()->setValue(scrolled);
        });
    }
    if (!focused.isEmpty())
        if (QWidget *again = next->findChild<QWidget *>(focused)) {
            // For a field the focus goes to its inner editor, so the user can go on typing at
            // once.
            auto *field = qobject_cast<AppField *>(again);
            (field && field->editor() ? field->editor() : again)->setFocus();
        }
}

QCoro::Task<> ProductFormPage::pickPicture()
{
    QPointer<ProductFormPage> self(this);
    if (!m_services->files)
        co_return;
    const ProductsTexts texts(l10nOf(this));
    FileSelector::Request request{texts.pictureTitle(),
                                  {{texts.pictureKinds(),
                                    {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                     QStringLiteral("*.webp"), QStringLiteral("*.bmp"), QStringLiteral("*.gif")}}}};
    // The shared pointer keeps the selector alive while its dialog is open, even if the page goes.
    std::shared_ptr<FileSelector> files = m_services->files;
    const std::optional<QString> path = co_await files->openFile(std::move(request));
    // A cancelled dialog gives no path and leaves an earlier picked picture as it was.
    if (!self || !path)
        co_return;
    QFile file(*path);
    std::optional<QByteArray> prepared;
    // The size is tested before reading, so an oversized file never gets into memory; one of
    // exactly 40 MB still passes. A file that can't be opened, is too large or doesn't decode ends
    // in the same message below.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureFile)
        prepared = preparePicture(file.readAll());
    if (!prepared) {
        toast(this, texts.pictureUnreadable(), {}, true);
        co_return;
    }
    m_picked = std::move(prepared);
    // The layout key only tells whether a picture was picked, so replacing one pick with another
    // would look unchanged. An empty key forces the redraw.
    m_shownKey.clear();
    renderSoon();
}

std::optional<QByteArray> ProductFormPage::preparePicture(const QByteArray &file)
{
    const std::optional<QImage> read = PickedImage::read(file, kPictureWidth);
    if (!read)
        return std::nullopt;
    const QImage &image = *read;
    // JPEG has no transparency: clear parts become white, not black.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is encoded; an image should not be
        // read while a painter is still active on it.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!flat.save(&out, "JPEG", kPictureQuality))
        return std::nullopt;
    return bytes;
}

QCoro::Task<> ProductFormPage::createCategory()
{
    QPointer<ProductFormPage> self(this);
    // Calls are made before their await: GCC 12 destroys temporaries of an awaited call twice.
    QCoro::Task<std::optional<json::object>> sheet = showCategorySheet(this, int(m_categories.size()));
    const std::optional<json::object> saved = co_await std::move(sheet);
    if (!saved || !self || !m_data)
        co_return;
    // The list grows and the new category becomes the chosen one. Both are part of the layout key,
    // so the form is rebuilt with an entry for it.
    m_categories.append(*saved);
    m_data->categoryId = Json::intOpt(*saved, "id");
    renderSoon();
}

QCoro::Task<> ProductFormPage::createBrand()
{
    QPointer<ProductFormPage> self(this);
    const ProductsTexts texts(l10nOf(this));
    PromptOptions options;
    options.label = texts.name();
    QCoro::Task<std::optional<QString>> prompt = promptDialog(this, texts.formNewBrand(), options);
    const std::optional<QString> name = co_await std::move(prompt);
    // A blank name is treated like a cancelled prompt.
    if (!name || name->trimmed().isEmpty() || !self)
        co_return;
    ProductsApi api = m_api;
    try {
        json::object body;
        body["name"] = Json::jval(name->trimmed());
        const json::object brand = co_await api.saveLookup(LookupKind::brands, std::move(body));
        if (!self || !m_data)
            co_return;
        syncAfterFormChange(this);
        m_brands.append(brand);
        m_data->brandId = Json::intOpt(brand, "id");
        renderSoon();
    } catch (...) {
        // Started from a control that doesn't await it, so the failure is shown here and not
        // passed on.
        if (self)
            showError(self, std::current_exception());
    }
}

// Validates, asks about a price below cost, sends the product and then closes the page. A failed
// request isn't caught here: the exception goes to whoever awaits the save, and the page stays
// open with its data.
QCoro::Task<> ProductFormPage::save()
{
    // Nothing to save before the form has loaded (or after it failed to).
    if (!m_data || !m_sections)
        co_return;
    if (!m_sections->validate())
        co_return;
    QPointer<ProductFormPage> self(this);
    const ProductsTexts texts(l10nOf(this));
    const bool includeCost = mayDo(this, "products.view_cost");
    // Text that is no number counts as 0. With a cost of 12 and a price of 10 the question
    // appears; with a cost of 0 it never does.
    const double sell = NumberInput::parse(m_data->sellPrice).value_or(0);
    const double cost = NumberInput::parse(m_data->costPrice).value_or(0);
    // The question shows the cost: a user who may not see it is not asked (nor is the cost sent).
    if (includeCost && cost > 0 && sell < cost) {
        QCoro::Task<bool> question = confirmDialog(this, texts.formBelowCost(Fmt::money(sell), Fmt::money(cost)));
        const bool go_on = co_await std::move(question);
        if (!go_on || !self)
            co_return;
    }
    const bool isNewProduct = isNew();
    QList<LabelJob> jobs;
    // Without options there is one product to send and no labels to offer; jobs stays empty.
    if (m_data->matrix.isEmpty()) {
        ProductsApi api = m_api;
        co_await api.save(m_data->toFields(includeCost, isNewProduct), m_productId, m_picked);
    } else {
        jobs = co_await saveWithOptions(includeCost, isNewProduct);
    }
    if (!self)
        co_return;
    // Emitted while the page still exists, before leave() closes it. Listeners get the label jobs,
    // which may be an empty list.
    Q_EMIT saved(jobs);
    syncAfterFormChange(this);
    QList<ToastAction> actions;
    if (!jobs.isEmpty()) {
        // The page leaves now: the dialog opens over the application's root, which stays.
        AppScope *scope = scopeOf(this);
        // The toast may outlast this page, and its action may run much later, so the root is held
        // weakly and tested on the click.
        QPointer<QWidget> root = scope ? qobject_cast<QWidget *>(scope->parent()) : nullptr;
        actions.append(ToastAction(texts.formPrintLabels(), [root, jobs] {
            if (root)
                Uncaught::detach(showLabelDialog(root, jobs));
        }, AppIcons::qrCode));
    }
    toast(this, texts.formSaved(), actions);
    leave(true);
}

// Saves a product with colours and sizes in three steps: the parent, a variant for each new cell,
// then the variants that existed before. Returns a label job for each created variant with opening
// stock. When creating fails, the error is thrown on after the clean-up for a new product;
// existing variants are then left untouched.
QCoro::Task<QList<LabelJob>> ProductFormPage::saveWithOptions(bool includeCost, bool isNewProduct)
{
    QPointer<ProductFormPage> self(this);
    ProductsApi api = m_api;
    // The data lives as long as the page; the page may go while a request is out, so what the
    // later steps read is taken now.
    ProductFormData &data = *m_data;
    const std::optional<Product> loadedParent = m_loaded;
    // Taken before any variant is created, because addExisting() below extends the matrix and the
    // last step would otherwise save the new variants a second time.
    const QList<QString> existingKeys = data.matrix.existingKeys();

    json::object fields = data.toFields(includeCost, isNewProduct);
    // Stock, expiry and options belong to single variants, so neither the parent nor the shared
    // body carries them.
    fields.erase("opening_stock");
    fields.erase("opening_expires_at");
    fields.erase("specs");

    json::object parentFields = fields;
    // The parent only groups its variants; stock is counted on them.
    parentFields["track_stock"] = false;
    // Has to come first: the variants refer to the parent by the id this reply gives.
    const Product parent = co_await api.save(std::move(parentFields), m_productId, m_picked);
    const qint64 parentId = parent.id();

    json::object shared = fields;
    // Codes identify one item, so they stay with the parent and are not copied to its variants.
    shared.erase("barcodes");
    shared.erase("sku");

    struct Created
    {
        Product variant;
        int quantity;
        QString key;
    };
    QList<Created> created;
    // The error is kept in a variable because C++ allows no co_await inside a catch block, and the
    // clean-up below has to wait for its requests.
    std::exception_ptr failure;
    try {
        for (const VariantMatrix::Cell &cell : data.matrix.newCells()) {
            json::object body = shared;
            body["parent_id"] = parentId;
            json::object specs;
            if (!cell.color.isEmpty())
                specs["color"] = Json::jval(cell.color);
            if (!cell.size.isEmpty())
                specs["size"] = Json::jval(cell.size);
            body["specs"] = std::move(specs);
            if (cell.quantity > 0)
                body["opening_stock"] = cell.quantity;
            const Product variant = co_await api.save(std::move(body));
            const QString key = VariantMatrix::keyOf(cell.color, cell.size);
            created.append({variant, cell.quantity, key});
            // The server holds this cell now: another Save must not create it again.
            if (self)
                data.matrix.addExisting(key, variant);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With Red/S and Red/M created and Blue/S failing, a new product has both variants
        // deleted, then the parent. An existing product keeps the two: its matrix lists them
        // already, so the next Save goes on with Blue/S.
        if (isNewProduct) {
            // Nothing of a new product stays behind: its variants, then the parent.
            for (const Created &c : created) {
                try {
                    // Errors while deleting are swallowed so that the user sees the failure that
                    // started this, and so that the remaining deletions are still tried.
                    co_await api.del(c.variant.id());
                } catch (...) {
                }
                if (self)
                    data.matrix.removeExisting(c.key);
            }
            try {
                co_await api.del(parentId);
            } catch (...) {
            }
        }
        std::rethrow_exception(failure);
    }

    // Existing variants follow the parent's shared values; each keeps its own code and stock.
    static constexpr std::string_view kSharedKeys[] = {"name",      "category_id", "brand_id",    "unit_id",
                                                       "tax_rate",  "is_active",   "description", "allow_negative"};
    for (const QString &key : existingKeys) {
        // The matrix belongs to the page, so once that is gone no further variant can be read from
        // it.
        if (!self)
            break;
        const Product variant = data.matrix.existingAt(key);
        const ProductFormData variantData(&variant, parentId);
        // The body starts as the variant's own full set of fields, and the loops and tests below
        // replace only what the parent decides.
        json::object body = variantData.toFields(includeCost, false);
        // A shared key the parent's body lacks is removed from the variant's body too, so the
        // variant doesn't send back its old value for it.
        for (const std::string_view k : kSharedKeys) {
            if (const json::value *value = Json::find(shared, k))
                body[k] = *value;
            else
                body.erase(k);
        }
        // The form's reading of a variant shows its first barcode as its code, which would go
        // out as its sku with that barcode dropped from the list, and the service clears what an
        // update leaves out: each variant's code and barcodes are its own and go back as stored.
        if (const json::value *sku = Json::find(variant.json(), "sku"); sku && !sku->is_null())
            body["sku"] = *sku;
        else
            body.erase("sku");
        json::array ownBarcodes;
        for (const json::object &entry : variant.barcodes())
            ownBarcodes.push_back(entry);
        body["barcodes"] = std::move(ownBarcodes);
        // A price follows the parent only where it was equal to the parent's old one. If the
        // parent goes from 50 to 60, a variant at 50 becomes 60 while one at 55 keeps its own
        // price. The cost follows the same rule, but only for a user who may see it.
        if (loadedParent) {
            if (variant.sellPrice() == loadedParent->sellPrice())
                body["sell_price"] = shared.at("sell_price");
            if (includeCost && variant.costPrice() == loadedParent->costPrice())
                body["cost_price"] = shared.at("cost_price");
        }
        co_await api.save(std::move(body), variant.id());
    }

    QList<LabelJob> jobs;
    // A variant created without opening stock has nothing to put a label on, so it gets no job.
    for (const Created &c : created)
        if (c.quantity > 0)
            jobs.append({c.variant, c.quantity});
    co_return jobs;
}

// Asks first, then deletes and closes the page. On a failure the error is shown and the page stays
// open, so the user can try again.
QCoro::Task<> ProductFormPage::remove()
{
    if (!m_productId)
        co_return;
    QPointer<ProductFormPage> self(this);
    const ProductsTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.danger = true;
    const QString name = m_loaded ? Json::text(m_loaded->json(), "name") : QString();
    QCoro::Task<bool> question = confirmDialog(this, texts.deleteNamed(name), options);
    const bool confirmed = co_await std::move(question);
    if (!confirmed || !self)
        co_return;
    ProductsApi api = m_api;
    try {
        co_await api.del(*m_productId);
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    if (self)
        leave(true);
}

// Closes the page with the given result, or with an empty one when there is none, which lets the
// opener tell a save or delete from simply going back.
void ProductFormPage::leave(std::optional<bool> result)
{
    // After the current frame: the button that asked is still handling its click.
    QPointer<ProductFormPage> self(this);
    QTimer::singleShot(0, this, [self, result] {
        if (!self)
            return;
        if (result)
            Nav::close(self, *result);
        else
            Nav::close(self, std::any());
    });
}
