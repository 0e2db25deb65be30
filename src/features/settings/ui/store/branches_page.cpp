/*
 * Shows the branches as cards and runs the actions on them. build() creates the frame with its
 * list layout, reload() fetches the rows into m_branches or an exception into m_error, and
 * render() turns those two fields into the one widget in m_shown. Creating and editing go through
 * showBranchForm(), while adding a warehouse and deleting go through run(); after a success they
 * all end in reload(), so the cards show what the server returns and are not patched locally. The
 * actions are coroutines that hold a QPointer to the page, and after an await they must check it
 * before touching a member.
 */
#include "features/settings/ui/store/branches_page.h"

#include "core/auth/session_cubit.h"
#include "core/network/api_client.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/error_state.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/surface_card.h"
#include "features/settings/data/branch_rules.h"
#include "features/settings/ui/store/branch_form.h"
#include "features/settings/ui/store/store_page_frame.h"
#include "features/settings/ui/store/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The caller passes the screen's direction, and AlignAbsolute makes left and right physical edges.
// Without that flag Qt would mirror them again by the label's own layout direction.
QLabel *branchLine(const QString &text, bool rtl, int px = 13, int weight = 400, const QColor &color = AppColors::slate)
{
    auto *label = new QLabel(text);
    // Names and addresses in the other script still start at the screen's start edge.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    label->setFont(AppText::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    label->setWordWrap(true);
    return label;
}

} // namespace

BranchesPage::BranchesPage(ApiClient &api, SessionCubit &session, QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session)
{
    setObjectName(QStringLiteral("branchesPage"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    build();
    // build() has to come first, as render() adds to the m_list it creates. The returned task is
    // dropped on purpose: a QCoro task starts at once and keeps running without its handle.
    reload();
}

void BranchesPage::build()
{
    m_language = l10nOf(this).language();
    const SettingsStoreTexts texts(l10nOf(this));
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(16, 16, 16, 88);
    m_list->setSpacing(12);
    // render() takes a non-null m_shown out of m_list. The list is new here, so it must start with
    // nothing shown.
    m_shown = nullptr;

    // Stays null when nobody is signed in or the permissions do not allow creating, so
    // newBranchButton() can return null.
    m_new = nullptr;
    const std::optional<Session> signedIn = m_session.session();
    if (signedIn && BranchRules::mayCreate(signedIn->permissions())) {
        m_new = new QPushButton(texts.newBranch());
        ScriptName::set(m_new, QStringLiteral("newBranch"));
        m_new->setIcon(AppIcons::icon(AppIcons::addBusiness, AppColors::white));
        m_new->setFixedHeight(48);
        AppButtons::confirm(m_new);
        connect(m_new, &QPushButton::clicked, this, [this] { create(); });
    }
    replaceStorePageFrame(m_root, m_frame, storePageFrame(texts.branches(), AppIcons::article, content, kMaxWidth, nullptr, m_new));
    render();
}

// Finds the button by the name branchCard() builds, such as "branchMenu_7" for id 7, so the two
// patterns must change together. Returns null when the branch has no card or its card has no menu.
QToolButton *BranchesPage::menuButton(qint64 branchId) const
{
    return findChild<QToolButton *>(QStringLiteral("branchMenu_%1").arg(branchId));
}

// Fetches the list and draws it. During the wait the view already on screen stays, so a reload
// after an edit does not flash back to the loading view.
QCoro::Task<> BranchesPage::reload()
{
    QPointer<BranchesPage> self(this);
    try {
        QCoro::Task<json::object> loading = m_api.get(QString::fromLatin1(BranchRules::kBranchesPath));
        const json::object reply = co_await std::move(loading);
        if (!self)
            co_return;
        // Entries that are not objects are skipped. A reply without a data array gives an empty
        // list, which render() treats as loaded, not as still loading.
        QList<json::object> rows;
        if (const json::array *data = Json::arrayAt(reply, "data"))
            for (const json::value &row : *data)
                if (row.is_object())
                    rows.append(row.get_object());
        m_branches = rows;
        // Must be cleared on success, since render() lets an error win over rows.
        m_error = nullptr;
    } catch (...) {
        if (!self)
            co_return;
        // Rows from an earlier load are kept, though the error view is drawn in their place until
        // a reload succeeds.
        m_error = std::current_exception();
    }
    render();
}

QCoro::Task<> BranchesPage::create()
{
    QPointer<BranchesPage> self(this);
    QCoro::Task<std::optional<json::object>> dialog = showBranchForm(this, m_api, m_session);
    const std::optional<json::object> saved = co_await std::move(dialog);
    // A dialog closed without saving gives none, and then nothing is fetched.
    if (self && saved)
        co_await reload();
}

// The branch is taken by value, here and in the two methods below, so that the coroutine owns it
// across its awaits. A reference into m_branches would dangle once a reload replaced the list.
QCoro::Task<> BranchesPage::edit(json::object branch)
{
    QPointer<BranchesPage> self(this);
    QCoro::Task<std::optional<json::object>> dialog = showBranchForm(this, m_api, m_session, branch);
    const std::optional<json::object> saved = co_await std::move(dialog);
    if (self && saved)
        co_await reload();
}

QCoro::Task<> BranchesPage::addWarehouse(json::object branch)
{
    QPointer<BranchesPage> self(this);
    const SettingsStoreTexts texts(l10nOf(this));
    PromptOptions options;
    options.label = texts.name();
    QCoro::Task<std::optional<QString>> asking = promptDialog(this, texts.newWarehouse(), std::move(options));
    const std::optional<QString> name = co_await std::move(asking);
    // A cancelled prompt and a name of nothing but spaces both end here without a request.
    if (!self || !name || name->trimmed().isEmpty())
        co_return;
    json::object body;
    body["name"] = Json::jstr(name->trimmed());
    // The warehouse is tied to its branch by this id; the path itself does not name the branch.
    body["branch_id"] = Json::integer(branch, "id");
    // Made before the await: GCC 12 mishandles a braced list inside an awaited call.
    QCoro::Task<> adding = run(QStringLiteral("POST"), QString::fromLatin1(BranchRules::kWarehousesPath), json::value(std::move(body)));
    co_await std::move(adding);
}

// Asks first, with the branch name in the question, then deletes by id: for id 7 the path is the
// branches path followed by "/7". No body is sent.
QCoro::Task<> BranchesPage::remove(json::object branch)
{
    QPointer<BranchesPage> self(this);
    const SettingsStoreTexts texts(l10nOf(this));
    ConfirmOptions options;
    options.confirmLabel = texts.deleteTip();
    options.danger = true;
    QCoro::Task<bool> asking = confirmDialog(this, texts.deleteBranch(Json::text(branch, "name")), std::move(options));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    QCoro::Task<> deleting = run(QStringLiteral("DELETE"),
                                 QStringLiteral("%1/%2").arg(QString::fromLatin1(BranchRules::kBranchesPath)).arg(Json::integer(branch, "id")),
                                 std::nullopt);
    co_await std::move(deleting);
}

// Carries out one change, refreshes the session and reloads the list. A method other than DELETE
// is sent as a POST, and the body is used only for that. The parameters are values because they
// have to survive the awaits.
QCoro::Task<> BranchesPage::run(QString method, QString path, std::optional<json::value> body)
{
    QPointer<BranchesPage> self(this);
    std::exception_ptr failure;
    try {
        if (method == QLatin1String("DELETE")) {
            QCoro::Task<json::object> deleting = m_api.del(path);
            co_await std::move(deleting);
        } else {
            QCoro::Task<json::object> posting = m_api.post(path, body);
            co_await std::move(posting);
        }
        if (!self)
            co_return;
        QCoro::Task<void> refreshing = m_session.refresh();
        co_await std::move(refreshing);
    } catch (...) {
        // Kept for after the try block, so that one check of the page covers both outcomes. An
        // exception from the session refresh lands here as well as one from the request.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showError(this, failure);
        // The cards stay as they were, because a failed change is reported without a reload.
        co_return;
    }
    co_await reload();
}

// Replaces the shown widget according to the state: an error first, then the loading view while no
// list has ever arrived, else the cards. An empty list is a loaded state and draws no cards.
void BranchesPage::render()
{
    if (m_shown) {
        m_list->removeWidget(m_shown);
        m_shown->hide();
        // Deletion waits for the event loop because render() may be reached from a callback of a
        // widget inside the old view. hide() takes it off the screen in the meantime.
        m_shown->deleteLater();
        m_shown = nullptr;
    }
    if (m_error) {
        m_shown = new ErrorState(m_error, [this] { reload(); });
    } else if (!m_branches) {
        m_shown = new LoadingView;
    } else {
        auto *cards = new QWidget;
        auto *column = new QVBoxLayout(cards);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        for (const json::object &branch : *m_branches)
            column->addWidget(branchCard(branch));
        // Takes up the spare height, so a few cards stay at the top instead of being spread out.
        column->addStretch(1);
        m_shown = cards;
    }
    m_list->addWidget(m_shown);
}

// Builds one card from a branch map: icon, name with chips, contact lines, cash balance, the menu
// if the user has entries for it, and a row for each warehouse. The card has no parent yet; it
// gets one when the layout it is added to places it.
QWidget *BranchesPage::branchCard(const json::object &branch)
{
    const SettingsStoreTexts texts(l10nOf(this));
    const qint64 id = Json::integer(branch, "id");
    const bool main = BranchRules::isMain(branch);
    const bool active = BranchRules::isActive(branch);
    // Every language except English is laid out as right-to-left, so adding another left-to-right
    // language means changing this test.
    const bool rtl = l10nOf(this).language() != AppLocalizations::Language::English;

    auto *card = new SurfaceCard;
    card->setObjectName(QStringLiteral("branch_%1").arg(id));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto *tile = new QHBoxLayout;
    tile->setSpacing(12);
    auto *leading = new QLabel;
    // The shape tells the main branch from the others and the colour tells active from inactive.
    // The pixel ratio comes from the page, since the new label is not in a window yet.
    leading->setPixmap(AppIcons::pixmap(main ? AppIcons::homeWork : AppIcons::store, 28,
                                        active ? AppColors::brand : AppColors::faint, devicePixelRatioF()));
    tile->addWidget(leading, 0, Qt::AlignTop);

    auto *words = new QVBoxLayout;
    words->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = branchLine(Json::text(branch, "name"), rtl, 15, 700, AppColors::text);
    title->setObjectName(QStringLiteral("branchTitle"));
    // Undoes the wrapping branchLine() turns on, so the name keeps to one line with the chips
    // beside it.
    title->setWordWrap(false);
    titleRow->addWidget(title);
    if (main) {
        auto *chip = new StatusChip(texts.mainBranch(), AppColors::brand);
        chip->setObjectName(QStringLiteral("mainChip"));
        titleRow->addWidget(chip);
    }
    if (!active) {
        auto *chip = new StatusChip(texts.inactive(), AppColors::red);
        chip->setObjectName(QStringLiteral("inactiveChip"));
        titleRow->addWidget(chip);
    }
    titleRow->addStretch(1);
    words->addLayout(titleRow);
    // Trimmed before the tests below, so a field holding only spaces counts as empty. An address
    // of "  " with a phone number gives just the phone line; the placeholder appears when both are
    // empty.
    const QString address = Json::text(branch, "address").trimmed();
    const QString phone = Json::text(branch, "phone").trimmed();
    QStringList lines;
    if (address.isEmpty() && phone.isEmpty()) {
        lines << texts.noAddressYet();
    } else {
        if (!address.isEmpty())
            lines << address;
        if (!phone.isEmpty())
            // A phone number reads left to right inside a right-to-left line.
            lines << QChar(0x2066) + phone + QChar(0x2069);
    }
    for (const QString &line : lines) {
        auto *label = branchLine(line, rtl);
        label->setObjectName(QStringLiteral("branchDetail"));
        words->addWidget(label);
    }
    auto *cash = branchLine(texts.cashBox() + QStringLiteral(": ") + Fmt::money(BranchRules::cashBalance(branch)), rtl, 13, 600,
                            AppColors::text);
    ScriptName::set(cash, QStringLiteral("branchCash"));
    words->addWidget(cash);
    tile->addLayout(words, 1);

    // Read for each card, so a render after a session refresh uses the new permissions. Without a
    // session there are no entries, and so no menu button.
    const std::optional<Session> signedIn = m_session.session();
    const QList<BranchRules::MenuEntry> entries =
        signedIn ? BranchRules::menuFor(signedIn->permissions(), branch) : QList<BranchRules::MenuEntry>();
    if (!entries.isEmpty()) {
        auto *more = new QToolButton;
        ScriptName::set(more, QStringLiteral("branchMenu_%1").arg(id));
        more->setIcon(AppIcons::icon(AppIcons::moreVert, AppColors::slate));
        more->setIconSize(QSize(22, 22));
        more->setFixedSize(36, 36);
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setPopupMode(QToolButton::InstantPopup);
        // A tool button with a menu draws a small arrow of its own; this hides it so that just the
        // dots icon shows.
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        // The button is the menu's parent because setMenu() does not take ownership. The menu and
        // its actions are thus deleted with the card.
        auto *menu = new QMenu(more);
        for (const BranchRules::MenuEntry entry : entries) {
            QAction *action = nullptr;
            switch (entry) {
            case BranchRules::MenuEntry::edit:
                action = menu->addAction(AppIcons::icon(AppIcons::edit, AppColors::slate), texts.edit());
                action->setObjectName(QStringLiteral("edit"));
                // The lambda copies the branch, as the reference points into m_branches, which a
                // reload replaces. The task it gets back is dropped and runs on by itself.
                connect(action, &QAction::triggered, this, [this, branch] { edit(branch); });
                break;
            case BranchRules::MenuEntry::warehouse:
                action = menu->addAction(AppIcons::icon(AppIcons::add, AppColors::slate), texts.newWarehouse());
                action->setObjectName(QStringLiteral("warehouse"));
                connect(action, &QAction::triggered, this, [this, branch] { addWarehouse(branch); });
                break;
            case BranchRules::MenuEntry::remove:
                action = menu->addAction(AppIcons::icon(AppIcons::deleteOutline, AppColors::red), texts.deleteTip());
                action->setObjectName(QStringLiteral("delete"));
                connect(action, &QAction::triggered, this, [this, branch] { remove(branch); });
                break;
            }
        }
        more->setMenu(menu);
        tile->addWidget(more, 0, Qt::AlignTop);
    }
    column->addLayout(tile);

    if (const json::array *warehouses = Json::arrayAt(branch, "warehouses"))
        for (const json::value &value : *warehouses) {
            if (!value.is_object())
                continue;
            const json::object &warehouse = value.get_object();
            auto *row = new QHBoxLayout;
            // The indent of 40 equals the 28 wide branch icon plus the spacing of 12 in the row
            // above, so warehouses start in line with the branch name. In a right-to-left layout
            // Qt does not swap these margins by itself.
            row->setContentsMargins(40, 0, 0, 0);
            row->setSpacing(8);
            auto *icon = new QLabel;
            icon->setPixmap(AppIcons::pixmap(AppIcons::warehouse, 18, AppColors::slate, devicePixelRatioF()));
            row->addWidget(icon);
            auto *name = branchLine(Json::text(warehouse, "name"), rtl, 13, 400, AppColors::text);
            name->setObjectName(QStringLiteral("warehouseName"));
            row->addWidget(name, 1);
            const json::value *isDefault = Json::find(warehouse, "is_default");
            // The star needs a real JSON true; a missing value, a number or a string gives none.
            if (isDefault && isDefault->is_bool() && isDefault->get_bool()) {
                auto *star = new QLabel;
                star->setObjectName(QStringLiteral("defaultStar"));
                star->setPixmap(AppIcons::pixmap(AppIcons::star, 18, AppColors::Tone::amber, devicePixelRatioF()));
                row->addWidget(star);
            }
            column->addLayout(row);
        }
    return card;
}
