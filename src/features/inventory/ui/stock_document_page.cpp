/*
 * Lets the user enter a transfer, adjustment or count and posts it. Scans, search picks and edits
 * all go into m_document, and renderLines() redraws the rows from it, after which showStock()
 * fills in the stock figures. save() checks the document, asks where needed, records it on the
 * disk, posts it and drops the record once the answer is known. settleStockDocumentInFlight()
 * takes up a record left by an earlier run. The coroutines may outlive the page, so they test a
 * QPointer after waiting before they touch it.
 */
#include "features/inventory/ui/stock_document_page.h"

#include "core/errors/friendly_error.h"
#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/scanner/scale_barcode.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_field.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/surface_card.h"
#include "core/widgets/finance_card.h"
#include "features/inventory/texts.h"
#include "features/products/data/catalog_store.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDocMaxWidth = 900;
constexpr int kDocScanMinLength = 4;
constexpr std::chrono::milliseconds kDocScanGap{60};
constexpr int kDocSearchFrom = 2;
constexpr qint64 kDocSearchLimit = 20;
constexpr int kDocQuantityWidth = 110;
constexpr int kDocSuggestionRows = 6;
constexpr int kDocDirectionWidth = 180;
const QColor kDocSlate(0x47, 0x55, 0x69);

// A key without a case here is shown as damaged, so a key added to StockDocument::kReasons needs
// its own case too.
QString docReasonLabel(const InventoryTexts &t, const char *key)
{
    const QLatin1String k(key);
    if (k == QLatin1String("expired"))
        return t.reasonExpired();
    if (k == QLatin1String("lost"))
        return t.reasonLost();
    if (k == QLatin1String("gift"))
        return t.reasonGift();
    if (k == QLatin1String("internal_use"))
        return t.reasonInternalUse();
    if (k == QLatin1String("other"))
        return t.reasonOther();
    return t.reasonDamaged();
}

QString docTitle(const InventoryTexts &t, StockDocument::Kind kind)
{
    switch (kind) {
    case StockDocument::Kind::transfer: return t.transferTitle();
    case StockDocument::Kind::count: return t.countTitle();
    case StockDocument::Kind::adjustment: break;
    }
    return t.adjustmentTitle();
}

// The card has no parent yet: it takes ownership of the content through its layout, and the caller
// must put the card into a layout in turn.
QWidget *docCard(QWidget *content)
{
    auto *card = new SurfaceCard;
    auto *box = new QVBoxLayout(card);
    box->setContentsMargins(16, 14, 16, 14);
    box->addWidget(content);
    return card;
}

} // namespace

// The default warehouse is read from m_session, not from the parameter, which has been moved from
// by then. This needs m_session declared before m_document in the class, since members are
// initialised in that order.
StockDocumentPage::StockDocumentPage(AppServices &services, Session session, SyncCubit *sync, const QString &type,
                                     QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_session(std::move(session)),
      m_sync(sync),
      m_document(type, m_session.defaultWarehouseId())
{
    setObjectName(QStringLiteral("StockDocumentPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Owned by the page through its parent argument, so scans stop reaching addCode() when the
    // page is destroyed.
    new HardwareScannerListener(this, [this](const QString &code) { Uncaught::detach(addCode(code)); },
                                kDocScanMinLength, kDocScanGap);
}

// m_save doubles as the mark that the page is built: later showings keep the widgets and what was
// typed in them.
void StockDocumentPage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: its language is then known.
    if (!m_save)
        build();
    QWidget::showEvent(event);
}

void StockDocumentPage::build()
{
    const InventoryTexts t(l10nOf(this));
    const StockDocument::Kind kind = m_document.kind();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto *title = new QLabel(docTitle(t, kind));
    title->setObjectName(QStringLiteral("documentTitle"));
    title->setFont(AppText::font(20, 700));
    column->addWidget(title);

    // Both pickers of a transfer share this list; an item's value is the warehouse id, which goes
    // straight into the document.
    QList<AppDropdown::Item> warehouses;
    for (const json::object &warehouse : m_session.warehouses())
        warehouses.append({Json::text(warehouse, "name"), Session::idOf(warehouse.if_contains("id"))});
    auto *header = new QWidget;
    auto *fields = new QHBoxLayout(header);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    m_sourcePicker = new AppDropdown({.label = kind == StockDocument::Kind::transfer ? t.fromWarehouse() : t.warehouse(),
                                      .items = warehouses,
                                      .selected = m_document.source(),
                                      .onChanged = [this](const AppDropdown::Value &value) {
                                          // The document is updated first because both calls below
                                          // read the source from it. The rows stay as they are;
                                          // only their stock figures depend on the warehouse.
                                          m_document.setSource(value);
                                          refreshSave();
                                          Uncaught::detach(showStock());
                                      }});
    m_sourcePicker->setObjectName(QStringLiteral("sourceWarehouse"));
    fields->addWidget(m_sourcePicker, 1);
    if (kind == StockDocument::Kind::transfer) {
        m_destinationPicker = new AppDropdown({.label = t.toWarehouse(),
                                               .items = warehouses,
                                               .selected = std::nullopt,
                                               .onChanged = [this](const AppDropdown::Value &value) {
                                                   // No refreshSave() here: canSave() looks at the
                                                   // lines and the source, not at the destination.
                                                   m_document.setDestination(value);
                                               }});
        m_destinationPicker->setObjectName(QStringLiteral("destinationWarehouse"));
        ScriptName::set(m_destinationPicker->combo(), QStringLiteral("toWarehouse"));
        fields->addWidget(m_destinationPicker, 1);
    }
    if (kind == StockDocument::Kind::adjustment) {
        QList<AppDropdown::Item> reasons;
        // An item's value is its index in kReasons, not the key. Index 0 is "damaged", the reason
        // a new document starts with, so picker and document agree before anything is chosen;
        // picking index 3 stores "gift".
        for (qsizetype i = 0; i < qsizetype(StockDocument::kReasons.size()); ++i)
            reasons.append({docReasonLabel(t, StockDocument::kReasons[std::size_t(i)]), i});
        m_reasonPicker = new AppDropdown({.label = t.reason(),
                                          .items = reasons,
                                          .selected = 0,
                                          .onChanged = [this](const AppDropdown::Value &value) {
                                              // No value counts as index 0. A negative one would
                                              // turn into a huge unsigned number and fail the
                                              // bound check, leaving the reason unchanged.
                                              const std::size_t at = std::size_t(value.value_or(0));
                                              if (at < StockDocument::kReasons.size())
                                                  m_document.setReason(QLatin1String(StockDocument::kReasons[at]));
                                          }});
        m_reasonPicker->setObjectName(QStringLiteral("reason"));
        fields->addWidget(m_reasonPicker, 1);
    }
    column->addWidget(docCard(header));

    auto *linesCard = new QWidget;
    auto *linesColumn = new QVBoxLayout(linesCard);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(10);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("lineCount"));
    m_count->setFont(AppText::font(15, 700));
    linesColumn->addWidget(m_count);
    m_search = new AppField({.label = t.addProduct(), .icon = AppIcons::search});
    m_search->setObjectName(QStringLiteral("productSearch"));
    // Lets eventFilter() see the arrow and Enter keys before the field does, so the list can be
    // worked without leaving the field.
    m_search->lineEdit()->installEventFilter(this);
    // textEdited comes from the user's typing only, so emptying the field in code after a choice
    // starts no new search.
    connect(m_search->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { Uncaught::detach(suggest(text)); });
    linesColumn->addWidget(m_search);
    m_suggestions = new QListWidget;
    m_suggestions->setObjectName(QStringLiteral("suggestions"));
    // A click on a suggestion must not take the keyboard focus away from the search field.
    m_suggestions->setFocusPolicy(Qt::NoFocus);
    m_suggestions->hide();
    connect(m_suggestions, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseSuggestion(m_suggestions->row(item)); });
    linesColumn->addWidget(m_suggestions);
    m_linesBox = new QWidget;
    m_linesBox->setObjectName(QStringLiteral("documentLines"));
    m_lines = new QVBoxLayout(m_linesBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(8);
    linesColumn->addWidget(m_linesBox);
    column->addWidget(docCard(linesCard));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);

    // Must exist before renderLines() below, which does nothing while m_save is null and ends by
    // enabling or disabling this button.
    m_save = new AsyncButton({.label = t.save(), .onPressed = [this] { return save(); }, .icon = AppIcons::save});
    ScriptName::set(m_save, QStringLiteral("save"));

    auto *scaffold = new PageScaffold(
        {.title = docTitle(t, kind), .body = scroll, .icon = AppIcons::article, .bottomBar = m_save, .maxWidth = kDocMaxWidth});
    layout()->addWidget(scaffold);

    // Also draws lines added before the first showing, when add() could only store them in the
    // document.
    renderLines();
}

// m_posting is set only while a post is out, and m_unsure only after one that got no answer. A
// document that was saved or refused leaves both empty, its record having been dropped in save().
StockDocumentPage::~StockDocumentPage()
{
    // Left after an unsure answer, the user has been told to check: the record is for a stop
    // that left no one to tell. A page going while its post is out is such a stop.
    if (!m_posting.isEmpty() || m_unsure.isEmpty() || !m_services.db)
        return;
    // An exception leaving a destructor would end the program, so a failed delete is swallowed
    // here.
    try {
        StockInFlight::forget(*m_services.db, m_unsure);
    } catch (const std::exception &) {
        // The next start asks the service again; its answer is the document it holds.
    }
}

// All rows are redrawn, since the product may have raised the quantity of an existing line instead
// of adding one.
void StockDocumentPage::add(const Product &product, double quantity)
{
    m_document.add(product, quantity);
    renderLines();
}

// The code is taken by value: the caller's string may be gone by the time the lookup resumes and
// the message needs it.
QCoro::Task<> StockDocumentPage::addCode(QString code)
{
    QPointer<StockDocumentPage> self(this);
    // The store's scale labels are read the way the till reads them: a price-mode store would
    // otherwise get its prices taken for weights.
    const ScaleSetup scale = ScaleSetup::of(m_session.settings());
    QCoro::Task<std::optional<CodeMatch>> finding = m_services.catalog->findByCode(code, scale.mode, scale.prefix);
    const std::optional<CodeMatch> match = co_await std::move(finding);
    if (!self)
        co_return;
    if (!match) {
        toast(this, InventoryTexts(l10nOf(this)).notRegistered() + QStringLiteral(": ") + code, {}, true);
        co_return;
    }
    // The quantity comes from the match, so a scale label can add a weight instead of one piece.
    add(match->product, match->quantity);
}

QCoro::Task<> StockDocumentPage::suggest(QString text)
{
    // Counted before the length check, so shortening the text below two characters also voids a
    // search still running. If "mi" is search 1 and "mil" search 2, an answer to 1 arriving late
    // finds the serial at 2 and is dropped.
    const quint64 serial = ++m_searchSerial;
    const QString wanted = text.trimmed();
    if (wanted.size() < kDocSearchFrom) {
        m_offered.clear();
        m_suggestions->clear();
        m_suggestions->hide();
        co_return;
    }
    QPointer<StockDocumentPage> self(this);
    QCoro::Task<QList<Product>> searching = m_services.catalog->products(kDocSearchLimit, std::nullopt, wanted);
    const QList<Product> found = co_await std::move(searching);
    // A later key press has asked again: its answer is the one to show.
    if (!self || serial != m_searchSerial)
        co_return;
    m_offered.clear();
    // A group is replaced by its variants, so a group itself is never offered. The limit of 20
    // applies before this: one group with 4 variants gives 4 rows, and the list can grow past 20.
    for (const Product &product : found) {
        if (product.isGroup())
            m_offered.append(product.variants());
        else
            m_offered.append(product);
    }
    m_suggestions->clear();
    // Rows must follow the order of m_offered exactly, because chooseSuggestion() uses the row
    // number as its index.
    for (const Product &product : m_offered)
        m_suggestions->addItem(product.displayName());
    m_suggestions->setVisible(!m_offered.isEmpty());
    if (!m_offered.isEmpty()) {
        m_suggestions->setCurrentRow(0);
        // The list grows with its content up to six rows and scrolls beyond that. With rows 24
        // high and a frame of 1, three offers give 74 pixels and nine give 146. The row height is
        // read from row 0, so the list must not be empty here.
        const int rows = std::min<int>(int(m_offered.size()), kDocSuggestionRows);
        m_suggestions->setFixedHeight(rows * m_suggestions->sizeHintForRow(0) + 2 * m_suggestions->frameWidth());
    }
}

void StockDocumentPage::chooseSuggestion(int row)
{
    if (row < 0 || row >= m_offered.size())
        return;
    // A copy, because the list it comes from is cleared before the product is added.
    const Product chosen = m_offered[row];
    // Voids a search still under way, whose answer would otherwise open the list again after the
    // choice.
    ++m_searchSerial;
    m_offered.clear();
    m_suggestions->clear();
    m_suggestions->hide();
    m_search->setText({});
    add(chosen, 1);
    m_search->lineEdit()->setFocus();
}

// Returning true keeps the key from the field, which happens only while suggestions are listed;
// otherwise the field handles it as usual. The selection stops at both ends: with three rows, Down
// on row 2 gives min(3, 2) and stays there. Enter with no current row takes the first.
bool StockDocumentPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_search && watched == m_search->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int count = m_suggestions->count();
        switch (key->key()) {
        case Qt::Key_Down:
            if (count) {
                m_suggestions->setCurrentRow(std::min(m_suggestions->currentRow() + 1, count - 1));
                return true;
            }
            break;
        case Qt::Key_Up:
            if (count) {
                m_suggestions->setCurrentRow(std::max(m_suggestions->currentRow() - 1, 0));
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (count) {
                chooseSuggestion(std::max(m_suggestions->currentRow(), 0));
                return true;
            }
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rebuilds every row from the document. The handlers below capture a line's index, so any change
// that adds, removes or reorders lines must come through here, or they would act on the wrong
// line.
void StockDocumentPage::renderLines()
{
    if (!m_save)
        return;
    const InventoryTexts t(l10nOf(this));
    const StockDocument::Kind kind = m_document.kind();
    m_count->setText(QString::number(m_document.lines().size()) + t.items());
    // A row's own button may have caused this redraw, so the widget is hidden at once but deleted
    // only later, when its signal handler has returned. Deleting the layout item does not delete
    // the widget.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The new set of labels also tells a showStock() still running that its labels are out of
    // date.
    m_stockLabels.clear();
    for (qsizetype i = 0; i < m_document.lines().size(); ++i) {
        const DocLine &line = m_document.lines()[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("line:%1").arg(i));
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 4, 0, 4);
        cells->setSpacing(10);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        // Led by the interface's direction, so a name in the other script still starts at the
        // start edge.
        auto *name = new QLabel(FinanceCard::atStartEdge(line.product.displayName()));
        name->setFont(AppText::font(14, 700));
        name->setWordWrap(true);
        names->addWidget(name);
        // Shows zero until showStock() has read the real figure.
        auto *stock = new QLabel(t.inSystem() + QStringLiteral(": ") + Fmt::qty(0));
        stock->setObjectName(QStringLiteral("inSystem"));
        stock->setFont(AppText::font(12));
        QPalette palette = stock->palette();
        palette.setColor(QPalette::WindowText, kDocSlate);
        stock->setPalette(palette);
        names->addWidget(stock);
        m_stockLabels.append(stock);
        cells->addLayout(names, 1);
        if (kind == StockDocument::Kind::adjustment) {
            auto *direction = new SegmentedChoice({{QStringLiteral("add"), t.add()}, {QStringLiteral("remove"), t.remove()}},
                                                  line.decrease ? QStringLiteral("remove") : QStringLiteral("add"));
            direction->setObjectName(QStringLiteral("direction"));
            direction->setCheckMark(false);
            direction->setFixedWidth(kDocDirectionWidth);
            // The choice is stored as the line's decrease flag: "remove" is true, "add" is false.
            connect(direction, &SegmentedChoice::chosen, this, [this, i](const QString &value) {
                m_document.setDecrease(i, value == QLatin1String("remove"));
                renderLines();
            });
            cells->addWidget(direction);
        }
        // Typing stores the raw text without a redraw, which would replace the field and lose the
        // cursor. The text is judged only when save() calls check().
        auto *quantity = new AppField({.label = kind == StockDocument::Kind::count ? t.counted() : t.quantity(),
                                       .text = line.quantity,
                                       .onChanged = [this, i](const QString &text) { m_document.setQuantity(i, text); },
                                       .number = true,
                                       .decimal = true,
                                       .decimals = 3});
        quantity->setObjectName(QStringLiteral("quantity"));
        quantity->lineEdit()->setAlignment(Qt::AlignCenter);
        ScriptName::set(quantity->lineEdit(), QStringLiteral("lineQuantity:%1").arg(i));
        quantity->setFixedWidth(kDocQuantityWidth);
        cells->addWidget(quantity);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeLine"));
        remove->setIcon(AppIcons::icon(AppIcons::deleteOutline, AppColors::Tone::red));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_document.remove(i);
            renderLines();
        });
        cells->addWidget(remove);
        m_lines->addWidget(row);
    }
    refreshSave();
    Uncaught::detach(showStock());
}

// Reads the stock line by line in the chosen warehouse. Labels and lines are copied first, because
// the document can change during each wait and the two lists must keep matching by index.
QCoro::Task<> StockDocumentPage::showStock()
{
    QPointer<StockDocumentPage> self(this);
    const QList<QLabel *> labels = m_stockLabels;
    const QList<DocLine> lines = m_document.lines();
    const std::optional<qint64> warehouse = m_document.source();
    const QString prefix = InventoryTexts(l10nOf(this)).inSystem() + QStringLiteral(": ");
    for (qsizetype i = 0; i < lines.size() && i < labels.size(); ++i) {
        QCoro::Task<double> reading = m_services.catalog->stock(lines[i].product.id(), warehouse);
        const double quantity = co_await std::move(reading);
        // The lines were drawn again meanwhile: their own read fills them.
        if (!self || m_stockLabels != labels)
            co_return;
        labels[i]->setText(prefix + Fmt::qty(quantity));
    }
}

void StockDocumentPage::refreshSave()
{
    m_save->setEnabled(m_document.canSave());
}

// Any early return before the post leaves the document as entered, so the user can correct it and
// press again.
QCoro::Task<> StockDocumentPage::save()
{
    const InventoryTexts t(l10nOf(this));
    if (!m_document.canSave())
        co_return;
    if (const std::optional<StockDocument::Refusal> refusal = m_document.check()) {
        toast(this,
              refusal->problem == StockDocument::Problem::quantity ? t.enterQuantity(refusal->name)
                                                                    : t.wholeNumber(refusal->name),
              {}, true);
        co_return;
    }
    QPointer<StockDocumentPage> self(this);
    if (m_document.needsConfirmation()) {
        QCoro::Task<bool> asking =
            confirmDialog(this, t.confirmChange(QString::number(m_document.lines().size())));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self)
            co_return;
    }
    // Taken after the confirmation and held for the rest of the call, so the disk record and the
    // post carry the same content and uuid even if the user edits a line meanwhile.
    const json::object body = m_document.body([] { return SyncService::newId(); });
    const QString uuid = Json::text(body, "uuid");
    // Kept in a local because the record must still be dropped after the post when the page, and
    // m_services with it, is gone.
    LocalDb *db = m_services.db.get();
    // On the disk before the post leaves, until its answer is known (see StockInFlight).
    if (db) {
        const LocalDb::Written kept = StockInFlight::keep(*db, m_session, body);
        co_await kept;
        if (!self)
            co_return;
    }
    // From here until the post ends, the destructor leaves the record on the disk.
    m_posting = uuid;
    // The failure is carried out of the handler so that the record and the page's marks are
    // settled before it is thrown on.
    std::exception_ptr failure;
    try {
        QCoro::Task<json::object> posting =
            m_services.api->post(QString::fromLatin1(StockInFlight::kPath), json::value(body));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only a post the service may hold outlives this press; one that never left or was
        // answered is the user's to send again, as the message says.
        const bool unanswered = StockInFlight::unanswered(failure);
        if (db && !unanswered)
            StockInFlight::forget(*db, uuid);
        if (self) {
            m_posting.clear();
            // The document is not marked accepted, so pressing Save again without a change sends
            // the same uuid, which the service takes only once.
            m_unsure = unanswered ? uuid : QString();
        }
        // Passes the failure on to whoever awaits the save, here the button that was given the
        // task.
        std::rethrow_exception(failure);
    }
    // Done before the page is tested: the answer is known whether or not the page is still there,
    // and a record left behind would be sent again at the next start.
    if (db)
        StockInFlight::forget(*db, uuid);
    if (!self)
        co_return;
    m_posting.clear();
    m_unsure.clear();
    // Drops the remembered uuid, so this one is not used for another document.
    m_document.accepted();
    if (m_sync)
        Uncaught::detach(m_sync->syncNow());
    toast(this, t.saved());
    // Comes last, since leaving the route may take the page away; nothing after it touches a
    // member.
    Nav::pop(this);
}

// Settles the document recorded by an earlier run and tells the user how it ended. It stays silent
// without an API client or a database, when nothing was kept, or when the context widget has gone
// by the time the answer comes; settling itself does not depend on that widget.
QCoro::Task<> settleStockDocumentInFlight(QWidget *context, AppServices &services, Session session)
{
    if (!services.api || !services.db)
        co_return;
    QPointer<QWidget> alive(context);
    QCoro::Task<std::optional<StockInFlight::Outcome>> settling =
        StockInFlight::settle(*services.api, *services.db, std::move(session));
    const std::optional<StockInFlight::Outcome> outcome = co_await std::move(settling);
    if (!outcome || !alive)
        co_return;
    const InventoryTexts t(l10nOf(alive));
    switch (outcome->held) {
    case StockInFlight::Outcome::Held::yes: {
        const json::object &body = outcome->body;
        // The type is checked for a transfer first. A count is recognised by its reason, "count",
        // and whatever remains is titled an adjustment.
        const QString title = Json::text(body, "type") == QLatin1String("transfer") ? t.transferTitle()
            : Json::text(body, "reason") == QLatin1String("count")                 ? t.countTitle()
                                                                                    : t.adjustmentTitle();
        // The number comes from the service's document, with a dash when it is empty, while the
        // item count comes from the body that was sent and is 0 if that holds no array.
        const QString number = Json::text(outcome->document, "number");
        const json::value *items = Json::find(body, "items");
        const qsizetype count = items && items->is_array() ? qsizetype(items->get_array().size()) : 0;
        toast(alive, t.inFlightHeld(title, number.isEmpty() ? QStringLiteral("-") : number, QString::number(count)));
        break;
    }
    case StockInFlight::Outcome::Held::refused:
        toast(alive, t.inFlightRefused(friendlyError(l10nOf(alive), outcome->failure)), {}, true);
        break;
    case StockInFlight::Outcome::Held::unknown: toast(alive, t.inFlightUnknown(), {}, true); break;
    }
}
