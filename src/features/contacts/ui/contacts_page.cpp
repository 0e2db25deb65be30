/*
 * Shows the customers or suppliers as a desk page: filters on top, a paged table, a side panel for
 * the chosen row, and a menu that imports and exports sheets. ContactsPage owns the list state and
 * starts its first load at once, but builds the ContactsView when it is first shown. Toolbar
 * choices go into that shared ContactsCubit as filters, and the table is built on the same cubit.
 * Row choices pass through select(), which keeps the stored contact, the highlight and the panel
 * in step. Work that waits runs in coroutines, which check that their widget is still there before
 * using it again. The cubit has to outlive the view, as the view holds a reference to it.
 */
#include "features/contacts/ui/contacts_page.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/pagination/paged.h"
#include "core/routing/paths.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/money.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_paged_table.h"
#include "core/widgets/desk/desk_toolbar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/excel_export.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/api_paged_list.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/lists/sort_menu.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "features/contacts/data/contact_balance.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"
#include "features/contacts/ui/contact_avatar.h"
#include "features/contacts/ui/contact_form.h"
#include "features/contacts/ui/contact_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int kContactsTableMinHeight = 240;
constexpr int kContactsListAvatar = 14;
constexpr int kContactsOpenIcon = 18;
constexpr char16_t kContactsPersonAdd = 0xE7FE; // person add

// Fills the cell of a contact with no phone or address. Just the empty string becomes a dash;
// other text passes through unchanged.
QString contactsDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Type, search and sort on one line with the balance side beside them while everything fits
// at its natural width; below them otherwise, so no segment is cut to a few letters.
class ContactsToolbarRow final : public QWidget
{
public:
    // Serves both as the search field's real minimum and as its share of the one-line sum in
    // arrange(), so the two cannot drift apart.
    static constexpr int kSearchMinWidth = 220;
    static constexpr int kSegmentSlack = 24;

    ContactsToolbarRow() : m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(8);
    }

    // Call it once the four widgets have their labels, because the minimum widths are taken from
    // the size hints of that moment. All four pointers are stored before arrange() runs, since
    // arrange() takes a set m_type as the sign that the others are set too.
    void place(QWidget *type, QWidget *search, QWidget *sort, QWidget *balance)
    {
        m_type = type;
        m_search = search;
        m_sort = sort;
        m_balance = balance;
        // Room for the chosen segment's bolder label, which the hint does not count.
        m_type->setMinimumWidth(m_type->sizeHint().width() + kSegmentSlack);
        m_balance->setMinimumWidth(m_balance->sizeHint().width() + kSegmentSlack);
        m_search->setMinimumWidth(kSearchMinWidth);
        arrange();
    }

protected:
    // Qt may send a resize before place() has been called; arrange() then returns without touching
    // the grid.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    // Decides between one line and two from the row's current width, and rebuilds the grid when
    // that decision changes.
    void arrange()
    {
        if (!m_type)
            return;
        // Adds up the four widths and the three gaps between them. With type 200, sort 100 and
        // balance 260 the sum is 200 + 220 + 100 + 260 + 3 * 12 = 816, so a row 815 wide wraps and
        // one 816 wide does not.
        const int oneLine = m_type->minimumWidth() + kSearchMinWidth + m_sort->sizeHint().width()
                            + m_balance->minimumWidth() + 3 * m_grid->horizontalSpacing();
        // A width of 0 says nothing about the room there will be, so it counts as wide enough.
        const bool wrap = width() > 0 && width() < oneLine;
        // An empty m_wrapped equals neither true nor false, so the first call lays the widgets
        // out. After that, resizes that stay on the same side of the limit leave the grid alone.
        if (m_wrapped == wrap)
            return;
        m_wrapped = wrap;
        // The balance choice changes cell between the two forms, so the widgets leave the grid
        // before they are added again. Removing a widget from a layout does not delete it, and on
        // the first pass there is nothing to remove.
        for (QWidget *w : {m_type, m_search, m_sort, m_balance})
            m_grid->removeWidget(w);
        m_grid->addWidget(m_type, 0, 0);
        m_grid->addWidget(m_search, 0, 1);
        m_grid->addWidget(m_sort, 0, 2);
        // Wrapped, the balance side spans the three columns of the second line and keeps to the
        // leading edge instead of being stretched across.
        if (wrap)
            m_grid->addWidget(m_balance, 1, 0, 1, 3, Qt::AlignLeading);
        else
            m_grid->addWidget(m_balance, 0, 3);
        // Spare width goes to column 1, the search field, in both forms.
        m_grid->setColumnStretch(1, 1);
    }

    QGridLayout *m_grid;
    QWidget *m_type = nullptr;
    QWidget *m_search = nullptr;
    QWidget *m_sort = nullptr;
    QWidget *m_balance = nullptr;
    // Empty until the first layout, which sets it apart from "laid out on one line".
    std::optional<bool> m_wrapped;
};

} // namespace

// Collects the contacts of one type by asking for page after page and joining the replies in
// order. The request carries the type but not the search text or the balance side, so those
// filters do not narrow an export. The type is taken by value because the coroutine goes on after
// the call returns; the client is a reference and must live until the task ends.
QCoro::Task<QList<json::object>> fetchAllContacts(ApiClient &client, QString type)
{
    QList<json::object> out;
    qint64 page = 1;
    while (true) {
        QCoro::Task<json::object> asking = client.get(QString::fromLatin1(ContactPaths::kContacts),
                                                      json::object{{"type", Json::jstr(type)},
                                                                   {"page", page},
                                                                   {"per_page", ContactsMenu::kExportPage}});
        const json::object reply = co_await std::move(asking);
        const Paged<json::object> got = Paged<json::object>::fromJson(reply, [](const json::object &row) { return row; });
        out.append(got.data);
        // Compares the numbers in the reply, not the ones asked for. With a last page of 3 it asks
        // for pages 1, 2 and 3 and stops; a last page of 0 or 1 ends it after the first request.
        if (got.page >= got.lastPage)
            break;
        page = got.page + 1;
    }
    co_return out;
}

// --- menu ----------------------------------------------------------------------------------

ContactsMenu::ContactsMenu(ApiClient &client, QString type, std::function<void()> reload, QWidget *parent)
    : QToolButton(parent), m_client(client), m_type(std::move(type)), m_reload(std::move(reload)), m_menu(new QMenu(this))
{
    ScriptName::set(this, QStringLiteral("contactsMenu"));
    setIcon(AppIcons::icon(AppIcons::moreVert, AppColors::slate));
    AppButtons::icon(this);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The entries are made anew just before the menu opens, so they follow the current type,
    // language and rights.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { rebuild(); });
}

// The tooltip and entries need the language and rights found from the widget. ContactsView creates
// the button without passing a parent, so they are looked up here, once it is being shown, and not
// in the constructor.
void ContactsMenu::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    setToolTip(ContactsTexts(l10nOf(this)).moreActions());
    rebuild();
}

// Import and template need the right to create contacts; export is offered without it. rebuild()
// treats a key it does not name as export, so a new key here needs its own branch there.
QStringList ContactsMenu::entries() const
{
    QStringList keys;
    if (can(this, QStringLiteral("contacts.create")))
        keys << QStringLiteral("import") << QStringLiteral("template");
    keys << QStringLiteral("export");
    return keys;
}

void ContactsMenu::rebuild()
{
    const ContactsTexts texts(l10nOf(this));
    // QMenu::clear() also deletes the actions the menu owns, and their connections go with them,
    // so repeated rebuilds leave no duplicates.
    m_menu->clear();
    for (const QString &key : entries()) {
        QAction *action = nullptr;
        if (key == QLatin1String("import")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::uploadFile, AppColors::slate),
                                       m_type == QLatin1String("supplier") ? texts.importSuppliers()
                                                                           : texts.importCustomers());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(openImport()); });
        } else if (key == QLatin1String("template")) {
            action = m_menu->addAction(AppIcons::icon(AppIcons::article, AppColors::slate), texts.downloadTemplate());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(downloadTemplate()); });
        } else {
            action = m_menu->addAction(AppIcons::icon(AppIcons::fileDownload, AppColors::slate), texts.exportToExcel());
            connect(action, &QAction::triggered, this, [this] { Uncaught::detach(exportAll()); });
        }
        action->setObjectName(key);
    }
}

// Opens the import page for the current type and reloads the list if that page hands back true.
QCoro::Task<> ContactsMenu::openImport()
{
    QPointer<ContactsMenu> self(this);
    const QString path = Paths::of(Paths::kContactImport) + QStringLiteral("?type=") + m_type;
    QCoro::Task<std::optional<bool>> waiting = Nav::pushFor<bool>(this, path);
    const std::optional<bool> done = co_await std::move(waiting);
    // Closing the page without a result gives an empty optional, which does not equal true, so
    // neither that nor false reloads. The button may be gone after the wait, hence the check
    // before m_reload is read.
    if (done == true && !Layers::isClosed(self) && self->m_reload)
        self->m_reload();
}

// Saves a sheet with headers and no rows. The true passed to sheetHeaders() asks for the
// template's headers; exportAll() passes false.
QCoro::Task<> ContactsMenu::downloadTemplate()
{
    QPointer<ContactsMenu> self(this);
    const AppLocalizations &l10n = l10nOf(this);
    try {
        QCoro::Task<std::optional<QString>> saving = ExcelExport::saveSheet(
            this, ContactRules::sheetHeaders(l10n, true), {}, ContactRules::templateTitle(l10n, m_type));
        co_await std::move(saving);
    } catch (...) {
        // Once the button is gone there is nowhere to show the error, and it is dropped.
        if (!Layers::isClosed(self))
            showError(self, std::current_exception());
    }
}

// Fetches the whole list first and then writes it as one sheet with a total. A failure on any page
// lands in the catch below, so no sheet is saved from part of the list.
QCoro::Task<> ContactsMenu::exportAll()
{
    QPointer<ContactsMenu> self(this);
    // Copied before the wait: setType() may change m_type while pages are still coming in, and the
    // sheet's title has to match the rows that were asked for.
    const QString type = m_type;
    try {
        QCoro::Task<QList<json::object>> fetching = fetchAllContacts(m_client, type);
        const QList<json::object> contacts = co_await std::move(fetching);
        // Leaving the page during the fetch ends the export here, before a sheet is saved.
        if (Layers::isClosed(self))
            co_return;
        const AppLocalizations &l10n = l10nOf(self);
        std::vector<ExcelRow> rows;
        rows.reserve(std::size_t(contacts.size()));
        // Rounding comes before adding. Two balances of 1.004 appear as 1.00 each and total 2.00,
        // while rounding their plain sum of 2.008 would give 2.01.
        double balances = 0;
        for (const json::object &contact : contacts) {
            rows.push_back(ContactRules::exportRow(contact));
            // The sheet holds each balance to the cent; its total is the sum of what it holds.
            balances += roundCents(ContactRules::balanceOf(contact));
        }
        QCoro::Task<std::optional<QString>> saving =
            ExcelExport::saveSheet(self, ContactRules::sheetHeaders(l10n, false), std::move(rows),
                                   ContactRules::listTitle(l10n, type), std::nullopt, ContactRules::exportTotals(l10n, balances));
        co_await std::move(saving);
    } catch (...) {
        if (!Layers::isClosed(self))
            showError(self, std::current_exception());
    }
}

// --- view ----------------------------------------------------------------------------------

ContactsView::ContactsView(ApiClient &client, ContactsCubit &cubit, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_cubit(cubit)
{
    setObjectName(QStringLiteral("contactsView"));
    const QWidget *context = parent ? parent : this;
    const AppLocalizations &l10n = l10nOf(context);
    const ContactsTexts texts(l10n);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_menu = new ContactsMenu(client, shownType(), [this] { Uncaught::detach(m_cubit.refresh()); });

    // The toolbar: type, search, sort and balance side, each a filter of the shared list.
    auto *bar = new ContactsToolbarRow;
    // Starts from the type in the cubit's filters, so the marked segment agrees with the list
    // being loaded.
    m_type = new SegmentedChoice({{QStringLiteral("customer"), texts.customers()},
                                  {QStringLiteral("supplier"), texts.suppliers()}},
                                 shownType());
    m_type->setObjectName(QStringLiteral("contactTypes"));
    m_type->setCheckMark(false);
    connect(m_type, &SegmentedChoice::chosen, this, [this](const QString &value) { chooseType(value); });
    m_search = new SearchField({.onChanged =
                                    [this](const QString &text) {
                                        Uncaught::detach(m_cubit.setFilter(QStringLiteral("search"), Json::jval(text)));
                                    },
                                .hint = std::nullopt,
                                .autofocus = false,
                                .clock = clock});
    m_sort = new SortMenu(FilterHost::of(&cubit), {{QStringLiteral("name"), texts.name(), true},
                                                   {QStringLiteral("balance"), texts.balance(), false},
                                                   {QStringLiteral("created_at"), texts.newest(), false}});
    // ContactsPage creates the cubit with a type filter and no balance filter, so "all" is the
    // matching start.
    m_balance = new SegmentedChoice({{QStringLiteral("all"), texts.all()},
                                     {QStringLiteral("debtors"), texts.oweYou()},
                                     {QStringLiteral("creditors"), texts.youOwe()}},
                                    QStringLiteral("all"));
    m_balance->setObjectName(QStringLiteral("balanceSides"));
    m_balance->setCheckMark(false);
    connect(m_balance, &SegmentedChoice::chosen, this, [this](const QString &value) { chooseBalance(value); });
    // Comes after the four controls are filled, as place() measures them.
    bar->place(m_type, m_search, m_sort, m_balance);

    QList<DeskColumn<json::object>> columns;
    columns.append({texts.name(),
                    [](const json::object &contact) -> QWidget * {
                        auto *cell = new QWidget;
                        ScriptName::set(cell, QStringLiteral("contactRow:") + Json::text(contact, "id"));
                        auto *line = new QHBoxLayout(cell);
                        line->setContentsMargins(0, 0, 0, 0);
                        line->setSpacing(10);
                        line->addWidget(new ContactAvatar(contact, kContactsListAvatar));
                        auto *name = new ElidedLabel(Json::text(contact, "name"));
                        name->setObjectName(QStringLiteral("name"));
                        name->setFont(AppText::font(14, 700));
                        line->addWidget(name, 1);
                        return cell;
                    },
                    4});
    columns.append({texts.mobile(),
                    [](const json::object &contact) {
                        return DeskCell::text(contactsDash(ContactRules::fieldText(contact, "phone")));
                    },
                    3});
    columns.append({texts.address(),
                    [](const json::object &contact) {
                        return DeskCell::text(contactsDash(ContactRules::fieldText(contact, "address")));
                    },
                    3});
    columns.append({texts.balance(),
                    [this](const json::object &contact) -> QWidget * {
                        const ContactBalance balance = ContactBalance::of(l10nOf(this), contact);
                        auto *label = new QLabel(balance.text);
                        label->setObjectName(QStringLiteral("balance"));
                        label->setFont(AppText::font(14, 700));
                        label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
                        QPalette palette = label->palette();
                        palette.setColor(QPalette::WindowText, balance.color);
                        label->setPalette(palette);
                        return label;
                    },
                    3, true});
    // Captured by value below, because the cells are built after this constructor's locals are
    // gone.
    const QString statementTip = texts.accountStatement();
    columns.append({QString(),
                    [this, statementTip](const json::object &contact) -> QWidget * {
                        auto *button = new QToolButton;
                        button->setObjectName(QStringLiteral("openStatement"));
                        button->setIcon(AppIcons::icon(AppIcons::openInNew, AppColors::slate));
                        button->setIconSize(QSize(kContactsOpenIcon, kContactsOpenIcon));
                        button->setToolTip(statementTip);
                        button->setAccessibleName(statementTip);
                        button->setCursor(Qt::PointingHandCursor);
                        AppButtons::icon(button);
                        // The click handler keeps the id alone, so it needs nothing from the row's
                        // contact later on.
                        const QString id = Json::text(contact, "id");
                        connect(button, &QToolButton::clicked, this, [this, id] {
                            Nav::push(this, Paths::fill(Paths::kContact, {{QStringLiteral("id"), id}}));
                        });
                        return button;
                    },
                    1, true, true});

    auto *empty = new EmptyState({.icon = AppIcons::people, .title = texts.nothingHereYet(), .message = texts.emptyMessage()});
    m_table = new DeskPagedTable<json::object>(
        cubit, {.columns = columns,
                .onTap = [this](const json::object &contact) { select(contact); },
                .isSelected =
                    [this](const json::object &contact) {
                        // Compares ids and not whole contacts, so a row whose name or balance
                        // changed in a reload stays highlighted.
                        return m_selected && Json::intOpt(*m_selected, "id") == Json::intOpt(contact, "id");
                    },
                .empty = empty,
                .onEscape =
                    [this] {
                        // Escape closes the panel when the selected contact is among the rows of
                        // the loaded page. If another page or filter is showing, the loop finds no
                        // match and the selection stays.
                        if (!m_selected || !m_cubit.state().page)
                            return;
                        for (const json::object &contact : m_cubit.state().page->data)
                            if (Json::intOpt(contact, "id") == Json::intOpt(*m_selected, "id")) {
                                select(std::nullopt);
                                // Has to leave at once: select() has just emptied m_selected, and
                                // another turn of the loop would dereference it.
                                return;
                            }
                    }});
    m_table->setMinimumHeight(kContactsTableMinHeight);

    QList<QWidget *> actions;
    // Without the right to create contacts no button is made, and refreshAdd() has to cope with a
    // null m_add.
    if (can(context, QStringLiteral("contacts.create"))) {
        // Made without a label; refreshAdd() sets it to suit the type.
        m_add = new QPushButton(AppIcons::icon(kContactsPersonAdd, Qt::white), QString());
        ScriptName::set(m_add, QStringLiteral("addContact"));
        AppButtons::confirm(m_add);
        m_add->setCursor(Qt::PointingHandCursor);
        connect(m_add, &QPushButton::clicked, this, [this] { Uncaught::detach(addContact()); });
        actions.append(m_add);
    }
    actions.append(m_menu);
    m_desk = new DeskPage({.icon = AppIcons::people,
                           .title = texts.pageTitle(),
                           .subtitle = texts.balance() + QStringLiteral(" • ") + texts.accountStatement(),
                           .actions = actions,
                           .toolbar = new DeskToolbar(bar),
                           .body = m_table});
    column->addWidget(m_desk);
    // Runs last because it needs the menu and, where there is one, the add button.
    refreshAdd();
}

// The cubit's filters are the one source for the type; the view keeps no copy. A missing or empty
// filter reads as "customer".
QString ContactsView::shownType() const
{
    const QString type = Json::text(m_cubit.state().filters, "type");
    return type.isEmpty() ? QStringLiteral("customer") : type;
}

void ContactsView::refreshAdd()
{
    // Comes before the early return, since the menu needs the type even when there is no add
    // button.
    m_menu->setType(shownType());
    if (!m_add)
        return;
    const ContactsTexts texts(l10nOf(parentWidget() ? parentWidget() : this));
    m_add->setText(shownType() == QLatin1String("supplier") ? texts.newSupplier() : texts.newCustomer());
}

// Switches between customers and suppliers. The selection goes first, because the open panel shows
// a contact of the list being left.
void ContactsView::chooseType(const QString &type)
{
    select(std::nullopt);
    m_type->setValue(type);
    // refreshAdd() reads the type back from the cubit, so the filter is set before it is called.
    // For the label and menu to be right, setFilter() must store the new value before its first
    // wait.
    Uncaught::detach(m_cubit.setFilter(QStringLiteral("type"), Json::jval(type)));
    refreshAdd();
}

// Unlike a change of type, this keeps the selected contact and its panel.
void ContactsView::chooseBalance(const QString &side)
{
    m_balance->setValue(side);
    // "all" is a choice of the toolbar, not a filter value: it is sent as null, while "debtors"
    // and "creditors" are sent as they stand.
    Uncaught::detach(m_cubit.setFilter(QStringLiteral("balance"),
                                       side == QLatin1String("all") ? json::value(nullptr) : Json::jval(side)));
}

// The single way to change the selection; nullopt clears it and closes the panel.
void ContactsView::select(const std::optional<json::object> &contact)
{
    m_selected = contact;
    // m_selected has to be set by now, because the table's isSelected callback reads it to decide
    // which row to highlight.
    m_table->table()->refreshSelection();
    if (!contact) {
        m_desk->setPanel(nullptr);
        return;
    }
    // A new panel is made on each selection. Its first callback just closes it; the second also
    // refreshes the list, and clears the selection first because m_selected holds a copy from
    // before the change.
    m_desk->setPanel(new ContactPanel(
        *contact, [this] { select(std::nullopt); },
        [this] {
            select(std::nullopt);
            Uncaught::detach(m_cubit.refresh());
        },
        this));
}

// Opens an empty form for the type on show. An empty result means nothing was saved, and the list
// is then left alone.
QCoro::Task<> ContactsView::addContact()
{
    QPointer<ContactsView> self(this);
    QCoro::Task<std::optional<json::object>> sheet = showContactForm(this, std::nullopt, shownType());
    const std::optional<json::object> saved = co_await std::move(sheet);
    if (saved && !Layers::isClosed(self))
        co_await self->m_cubit.refresh();
}

// --- page ----------------------------------------------------------------------------------

ContactsPage::ContactsPage(ApiClient &client, Clock *clock, QWidget *parent)
    : QWidget(parent), m_client(client), m_clock(clock)
{
    setObjectName(QStringLiteral("contactsPage"));
    // The starting filter agrees with the default in shownType().
    m_cubit = std::make_unique<ContactsCubit>(ApiPagedList::fetchFrom(client, QString::fromLatin1(ContactPaths::kContacts)),
                                              json::object{{"type", "customer"}});
    // Loading starts before there is a view; the view built later reads whatever state the cubit
    // has reached.
    Uncaught::detach(m_cubit->load(1));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

// C++ destroys the members before ~QWidget deletes the children, so left to themselves the cubit
// would go while the view still refers to it. If the page was never shown, m_holder is null and
// the delete does nothing.
ContactsPage::~ContactsPage()
{
    // The view reads the list state: it goes first.
    delete m_holder;
}

// Builds the view on the first show; on later ones m_view is set and the same view stays.
void ContactsPage::showEvent(QShowEvent *event)
{
    if (!m_view)
        build();
    QWidget::showEvent(event);
}

void ContactsPage::build()
{
    delete m_holder;
    // The page is passed as parent because the view's constructor looks up texts and rights from
    // it straight away.
    m_view = new ContactsView(m_client, *m_cubit, m_clock, this);
    // The callback holds the cubit and not the page. That works because the destructor deletes the
    // holder before the cubit goes.
    ContactsCubit *cubit = m_cubit.get();
    m_holder = new OnShown(m_view, [cubit] { Uncaught::detach(cubit->refresh()); }, m_clock);
    layout()->addWidget(m_holder);
}
