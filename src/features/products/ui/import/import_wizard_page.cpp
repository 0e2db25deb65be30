/*
 * Runs the import of products, customers or suppliers as a wizard of upload, columns, review and
 * done. The ImportCubit holds the state, and watch() ties it to render(), which puts the matching
 * step widget in the view slot and then has renderBar() fit the buttons below it. The callbacks of
 * steps and buttons call the cubit, so control goes round from widget to cubit and back through
 * render(). m_shownKind remembers which state was last drawn and decides what is updated in place
 * and what is built anew.
 */
#include "features/products/ui/import/import_wizard_page.h"

#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/services/app_services.h"
#include "core/sync/sync_cubit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_icons.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/layers.h"
#include "core/widgets/leave_guard.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/write_doubts.h"
#include "features/products/import/import_uploads.h"
#include "features/products/import/texts.h"
#include "features/products/ui/import/columns_step.h"
#include "features/products/ui/import/review_step.h"
#include "features/products/ui/import/upload_step.h"
#include "features/products/ui/import/wizard_parts.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QStringList importRequiredCaptions(const AppLocalizations &l10n, const ImportSpec &spec)
{
    QStringList captions;
    for (const QString &key : spec.required)
        captions << fieldLabel(l10n, key);
    return captions;
}

} // namespace

ImportWizardPage::ImportWizardPage(AppServices &services, ImportSpec spec, QWidget *parent)
    : QWidget(parent), Retranslatable(this), m_services(services)
{
    setObjectName(QStringLiteral("importWizard"));
    // The spec is passed on without a move because the same argument list and the title below
    // still read it. The cubit is a child of the page.
    m_cubit = new ImportCubit(spec, ImportUploads::forSpec(spec, *services.api, *services.catalog),
                              ImportUploads::countFor(spec, *services.api), *services.db, this);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_steps = new WizardSteps;
    column->addWidget(PageScaffold::column(m_steps, kMaxWidth));
    m_viewSlot = new QVBoxLayout;
    // Room under the step when there is no bar below it (the drop area's lower edge).
    m_viewSlot->setContentsMargins(0, 0, 0, 16);
    column->addLayout(m_viewSlot, 1);

    auto *barHolder = new QWidget;
    barHolder->setObjectName(QStringLiteral("wizardBarHolder"));
    // renderBar() finds the holder again as the parent widget of this layout and puts the bar or
    // the done button in it.
    m_barSlot = new QVBoxLayout(barHolder);
    m_barSlot->setContentsMargins(0, 0, 0, 0);

    m_scaffold = new PageScaffold({.title = titleFor(l10nOf(this), spec),
                                   .body = body,
                                   .icon = AppIcons::uploadFile,
                                   .bottomBar = barHolder,
                                   .maxWidth = kMaxWidth,
                                   // The lists of the steps span the page, so their bars stand
                                   // at its edge; each step keeps its column within the width.
                                   .bodySpans = true});
    // Starts out letting the user leave freely; render() sets the flag anew for each state.
    m_guard = new LeaveGuard(m_scaffold, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    // Comes last because render() uses the steps, the view slot, the scaffold and the guard made
    // above.
    watch(m_cubit, this, &ImportWizardPage::render);
}

// As a child, the cubit is deleted only in the base class destructor. Closing it here ends its
// work while the page's own members still exist.
ImportWizardPage::~ImportWizardPage()
{
    m_cubit->close();
}

// A type that is neither customer nor supplier gets the products title.
QString ImportWizardPage::titleFor(const AppLocalizations &l10n, const ImportSpec &spec)
{
    const ProductsImportTexts words(l10n);
    if (spec.type == QLatin1String("customer"))
        return words.importCustomers();
    if (spec.type == QLatin1String("supplier"))
        return words.importSuppliers();
    return words.importProducts();
}

void ImportWizardPage::retranslate()
{
    // Several calls before the event loop turns lead to one redraw. The flag is cleared first
    // inside the callback, so a later language change can queue again.
    if (!m_renderQueued) {
        m_renderQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_renderQueued = false;
            m_scaffold->topBar()->setTitle(titleFor(l10nOf(this), m_cubit->spec()));
            // No state has the index -1, so render() takes the kind as changed and builds both the
            // step and the bar again with the new texts, even for a review it would otherwise
            // update in place.
            m_shownKind = -1;
            render();
        });
    }
}

void ImportWizardPage::load(QByteArray bytes)
{
    // Starts the load and returns without waiting for it; the page follows through the states the
    // cubit reaches.
    Uncaught::detach(m_cubit->load(std::move(bytes)));
}

void ImportWizardPage::render()
{
    const ImportState &state = m_cubit->state();
    // The kind is the position of the state within the variant, so reordering its alternatives
    // would change which step is marked.
    const int kind = int(state.index());
    // Columns and review hold choices that leaving would lose. Before them there is nothing yet,
    // and after them the import is done.
    m_guard->setDirty(std::holds_alternative<ImportColumns>(state) || std::holds_alternative<ImportReview>(state));
    // The last step marked is 2, so a kind of 3 still marks step 2.
    m_steps->setCurrent(std::min(kind, 2));

    // A review following a review updates the widget in place, so it keeps what it holds. The cast
    // relies on m_shownKind: the same kind means that m_view was built as a ReviewStep by an
    // earlier render.
    const bool sameReview = kind == m_shownKind && std::holds_alternative<ImportReview>(state);
    if (sameReview) {
        static_cast<ReviewStep *>(m_view)->setState(std::get<ImportReview>(state));
    } else {
        // The old step may be the one whose signal caused this state, so it is hidden now and
        // deleted once control is back in the event loop.
        if (m_viewFrame) {
            m_viewFrame->hide();
            m_viewFrame->deleteLater();
        }
        // Any state other than a repeated review gets a new widget, so each ImportColumns state
        // brings a new ColumnsStep with the mapping of that moment.
        QWidget *holder = m_scaffold->body();
        if (const auto *upload = std::get_if<ImportUpload>(&state))
            m_view = new UploadStep(
                *upload, m_cubit->spec(), m_services.files.get(), m_services.fileDrop.get(),
                [this](QByteArray bytes) { load(std::move(bytes)); },
                [this](qint64 maxBytes) { m_cubit->refuseTooLarge(maxBytes); }, holder);
        else if (const auto *columns = std::get_if<ImportColumns>(&state))
            m_view = new ColumnsStep(*columns, m_cubit, holder);
        else if (const auto *review = std::get_if<ImportReview>(&state))
            m_view = new ReviewStep(*review, m_cubit, kMaxWidth, m_services.clock.get(), holder);
        else
            m_view = new WizardDone(std::get<ImportDone>(state), m_cubit->spec(), kMaxWidth, holder);
        // The drop area has no list of its own: it keeps to the column.
        m_viewFrame = std::holds_alternative<ImportUpload>(state) ? wizardColumn(m_view, kMaxWidth) : m_view;
        m_viewSlot->addWidget(m_viewFrame);
        m_viewFrame->show();
    }
    // Within one kind the bar stays and renderBar() updates it. When the kind changes, the
    // pointers are set to null because renderBar() takes null as the sign to build a new one.
    if (kind != m_shownKind) {
        if (m_bar) {
            m_bar->hide();
            m_bar->deleteLater();
            m_bar = nullptr;
        }
        if (m_doneButton) {
            m_doneButton->hide();
            m_doneButton->deleteLater();
            m_doneButton = nullptr;
        }
    }
    // Set only after both comparisons above, which need the kind drawn before.
    m_shownKind = kind;
    renderBar();
}

// Fills the bottom strip for the current state. Columns and review share the WizardBar and differ
// in its callbacks; a callback left empty means that the step does not offer that action now. Done
// has a button of its own, and upload hides the strip.
void ImportWizardPage::renderBar()
{
    const ImportState &state = m_cubit->state();
    const AppLocalizations &l10n = l10nOf(this);
    const ProductsImportTexts words(l10n);
    QWidget *strip = m_scaffold->bottomStrip();
    QWidget *holder = m_barSlot->parentWidget();
    WizardBar::Params params;
    if (const auto *columns = std::get_if<ImportColumns>(&state)) {
        params.back = [this] { m_cubit->restart(); };
        bool complete = true;
        // The next action is given only when every required field has a column. With two required
        // fields and one mapped, complete ends up false and next stays empty.
        for (const QString &key : m_cubit->spec().required)
            complete = complete && columns->mapping.hasField(key);
        if (complete)
            params.next = [this] { m_cubit->toReview(); };
        params.hint = words.pickColumnFor(importRequiredCaptions(l10n, m_cubit->spec()).join(QStringLiteral(" + ")));
    } else if (const auto *review = std::get_if<ImportReview>(&state)) {
        // While the rows are being saved there is no way back to the columns.
        if (!review->saving)
            params.back = [this] { m_cubit->backToColumns(); };
        const int valid = review->validCount();
        // With no valid row there is nothing to save, so the action is left out, though the label
        // is still made for a count of 0.
        if (valid > 0)
            params.save = [this] { return save(); };
        params.saveLabel = ImportWording::saveLabel(l10n, m_cubit->spec(), valid);
    } else if (std::holds_alternative<ImportDone>(state)) {
        // A repeated render of the done state keeps the button it already has. The return below
        // keeps this state away from the WizardBar code.
        if (!m_doneButton) {
            auto *done = new QPushButton(words.done(), holder);
            ScriptName::set(done, QStringLiteral("wizardDone"));
            AppButtons::confirm(done);
            connect(done, &QPushButton::clicked, this, [this] { Nav::close(this, true); });
            m_barSlot->addWidget(done);
            m_doneButton = done;
        }
        if (strip)
            strip->setVisible(true);
        return;
    } else {
        if (strip)
            strip->setVisible(false);
        return;
    }
    if (strip)
        strip->setVisible(true);
    // Updating in place spares the bar from being replaced each time the state changes within a
    // step.
    if (m_bar) {
        m_bar->update(std::move(params));
    } else {
        m_bar = new WizardBar(std::move(params), holder);
        m_barSlot->addWidget(m_bar);
    }
}

// Saves the rows and then starts a sync. The page may be closed while the save is awaited, so
// after the co_await nothing of it is touched until the check on self.
QCoro::Task<> ImportWizardPage::save()
{
    QPointer<ImportWizardPage> self(this);
    ImportCubit *cubit = m_cubit;
    std::exception_ptr failure;
    try {
        // Looked up inside the try, so an exception from here is reported in the same way as one
        // from the save itself.
        const UnsureWrite::Place store = WriteDoubts::placeOf(this, ImportCubit::kDoubtKind, cubit->spec().type);
        QCoro::Task<> saving = cubit->save(askSendAgain(this), {store.tenant, WriteDoubts::guardOf(this), store.clock});
        co_await std::move(saving);
    } catch (...) {
        // The error is only stored here, because whether it can be shown depends on the page still
        // being open, which is checked next.
        failure = std::current_exception();
    }
    // For a closed page both the error message and the sync below are skipped.
    if (Layers::isClosed(self))
        co_return;
    if (failure) {
        showError(this, failure);
        co_return;
    }
    // Reached only after a save without an exception. The sync is detached, so save() finishes
    // without waiting for it, and it is left out when there is no scope or no sync cubit.
    if (AppScope *scope = scopeOf(this); scope && scope->syncCubit())
        Uncaught::detach(scope->syncCubit()->syncNow());
}
