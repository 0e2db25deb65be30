/*
 * Shows the roles as a grid of cards and opens the editor when one is pressed. StaffPage supplies
 * the frame and title, while RolesGrid holds the last reply and the last error. Its load fills
 * these two, and rebuild then replaces the whole content from them, as it also does on a language
 * change or a new column count. A press goes through open, which pushes the editor's route and
 * loads again if the editor answers true.
 */
#include "features/staff/ui/staff_page.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/error_state.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/skeleton_rows.h"
#include "features/staff/texts.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr char16_t kRoleAddIcon = 0xE7FE;    // person add
constexpr char16_t kRoleOwnerIcon = 0xEA3F;  // workspace premium, a crown-like badge
constexpr char16_t kRoleShieldIcon = 0xE8E8; // verified user, a shield
constexpr char16_t kStaffPageIcon = 0xE8E8;
constexpr QColor kOwnerCoral = AppColors::rgb(0xEF4B45);
constexpr int kRoleTileMax = 320;
constexpr int kRoleGap = 12;
constexpr double kRoleRatio = 1.9;

// A card that reports a press; it has no press when `onTap` is empty.
class RoleCard final : public QWidget
{
public:
    RoleCard(char16_t icon, QColor colour, QString title, QString subtitle, QString footer, bool tinted,
             std::function<void()> onTap, const QString &name = QStringLiteral("roleCard"))
        : m_onTap(std::move(onTap))
    {
        // A QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground, true);
        setObjectName(name);
        // The selector names this one object, so the border and background do not spread to the
        // labels inside.
        setStyleSheet(QStringLiteral("#%3 { background: %1; border: 1px solid %2; border-radius: 14px; }")
                          .arg(tinted ? AppColors::withOpacity(colour, 0.08).name(QColor::HexArgb) : AppColors::white.name(),
                               tinted ? colour.name() : AppColors::withOpacity(colour, 0.25).name(QColor::HexArgb), name));
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(4);
        auto *iconLabel = new QLabel;
        iconLabel->setPixmap(AppIcons::icon(icon, colour).pixmap(28, 28));
        column->addWidget(iconLabel);
        column->addStretch(1);
        // A leading direction mark (U+200F for right-to-left, U+200E otherwise) makes the title
        // run in the application's direction even if the role's name begins in another script.
        m_title = new QLabel((QGuiApplication::isRightToLeft() ? QChar(0x200F) : QChar(0x200E)) + title);
        m_title->setObjectName(QStringLiteral("roleTitle"));
        m_title->setFont(AppText::font(16, 700));
        column->addWidget(m_title);
        if (!subtitle.isEmpty()) {
            auto *sub = new QLabel(subtitle);
            sub->setObjectName(QStringLiteral("roleSubtitle"));
            sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
            column->addWidget(sub);
        }
        if (!footer.isEmpty()) {
            auto *foot = new QLabel(footer);
            foot->setObjectName(QStringLiteral("roleFooter"));
            foot->setFont(AppText::font(13, 700));
            foot->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
            column->addWidget(foot);
        }
    }

    bool hasTap() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the card, so a press can be called off by dragging away
        // before letting go.
        if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Calls a copy, so the callable does not depend on the member while it runs.
            const auto tap = m_onTap;
            tap();
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_title = nullptr;
};

int roleColumnsFor(int width)
{
    // The fewest columns that keep tiles within 320 pixels, each counted with its gap. Width 652
    // gives 664 / 332 = 2 columns; width 1000 gives 1012 / 332 = 3.05, rounded up to 4. A width of
    // 0 still gives 1, so callers can divide by the result.
    return std::max(1, int(std::ceil(double(width + kRoleGap) / double(kRoleTileMax + kRoleGap))));
}

} // namespace

StaffPage::StaffPage(ApiClient &client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(QStringLiteral("staffPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void StaffPage::showEvent(QShowEvent *event)
{
    // Built once the page stands in its window: its language is known then.
    if (!m_built) {
        m_built = true;
        const StaffTexts texts(l10nOf(this));
        auto *grid = new RolesGrid(m_client);
        auto *body = new QWidget;
        auto *margin = new QVBoxLayout(body);
        margin->setContentsMargins(12, 12, 12, 12);
        margin->addWidget(grid);
        layout()->addWidget(new DeskPage({.icon = kStaffPageIcon,
                                          .title = texts.title(),
                                          .subtitle = texts.roles() + QStringLiteral(" \u2022 ") + texts.permissions(),
                                          .body = body}));
    }
    QWidget::showEvent(event);
}

RolesGrid::RolesGrid(ApiClient &client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(QStringLiteral("rolesGrid"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // With neither reply nor error yet, this puts up the loading view.
    rebuild();
}

void RolesGrid::showEvent(QShowEvent *event)
{
    // Set before the request starts, so hiding and showing the grid again does not send a second
    // one.
    if (!m_loaded) {
        m_loaded = true;
        Uncaught::detach(load());
    }
    QWidget::showEvent(event);
}

void RolesGrid::changeEvent(QEvent *event)
{
    // The cards hold finished texts, so a new language needs new cards; the stored reply is used
    // again without a request.
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}

void RolesGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Going from 1000 to 990 pixels stays at 4 columns and keeps the cards; going to 900 gives 3
    // and rebuilds.
    if (m_content && m_content->property("columns").toInt() != roleColumnsFor(width()))
        rebuild();
}

QCoro::Task<void> RolesGrid::load()
{
    QPointer<RolesGrid> self(this);
    ApiClient *client = &m_client;
    // The failure is carried out of the catch so that both outcomes pass the same check that the
    // grid still exists before any member is touched.
    std::exception_ptr failure;
    json::object reply;
    try {
        reply = co_await client->get(QStringLiteral("/roles"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure leaves the earlier reply in place, though rebuild shows the error first; the next
    // success clears the error and brings the cards back.
    if (failure) {
        m_error = failure;
    } else {
        m_reply = std::move(reply);
        m_error = nullptr;
    }
    if (!Layers::isClosed(this))
        rebuild();
}

QList<QWidget *> RolesGrid::cards() const
{
    QList<QWidget *> out;
    if (!m_content)
        return out;
    // Finds the cards by object name, so a renamed card would drop out of this list. The order is
    // that in which rebuild added them.
    for (QWidget *card : m_content->findChildren<QWidget *>()) {
        if (card->objectName() == u"roleCard" || card->objectName() == u"newRole")
            out << card;
    }
    return out;
}

void RolesGrid::rebuild()
{
    if (m_content) {
        m_content->hide();
        // Deleted later, not at once, because the call may come from a widget inside the old
        // content, such as the error view's retry. Hiding it first keeps it from showing beside
        // the new content until then.
        m_content->deleteLater();
        m_content = nullptr;
    }
    // The order decides what is seen: an error hides an older reply, and the loading view appears
    // only while there is neither.
    if (m_error) {
        QPointer<RolesGrid> self(this);
        m_content = new ErrorState(m_error, [self] {
            if (self)
                Uncaught::detach(self->load());
        });
        m_layout->addWidget(m_content);
        return;
    }
    if (!m_reply) {
        m_content = new LoadingView;
        m_layout->addWidget(m_content);
        return;
    }
    const StaffTexts texts(l10nOf(this));
    const QList<RoleRules::PermissionGroup> catalogue = RoleRules::catalogue(*m_reply);
    const int total = RoleRules::total(catalogue);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ScrollBars::slim(scroll);
    ScrollBars::hiddenSideways(scroll);
    auto *inner = new QWidget;
    auto *grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kRoleGap);
    const int columns = roleColumnsFor(width());
    // Shares out the width left after the gaps: at 1000 pixels and 4 columns, (1000 - 36) / 4 =
    // 241, and 241 / 1.9 gives a height of 126. A grid narrower than 320 is counted as 320, so
    // early small sizes do not yield tiny or negative tiles.
    const int tileWidth = std::min(kRoleTileMax, (std::max(width(), kRoleTileMax) - (columns - 1) * kRoleGap) / columns);
    const int tileHeight = int(tileWidth / kRoleRatio);
    QList<QWidget *> tiles;
    auto *add = new RoleCard(kRoleAddIcon, AppColors::brand, texts.newRole(), {}, {}, true,
                             [this] { open(std::nullopt); }, QStringLiteral("newRole"));
    ScriptName::set(add, add->objectName());
    tiles << add;
    for (const json::object &role : RoleRules::roles(*m_reply)) {
        const bool owner = RoleRules::isOwner(role);
        const QColor colour = owner ? kOwnerCoral : AppColors::brand;
        // With 5 of 20 granted this reads "5 / 20 " followed by the word for permissions.
        const QString subtitle = QStringLiteral("%1 / %2 ").arg(RoleRules::grantedCount(role, total)).arg(total) + texts.permissions();
        const QString footer = QString::number(Json::integer(role, "users_count")) + texts.users();
        // Stays empty for the owner role, whose card therefore has no press and no hand cursor and
        // cannot open the editor.
        std::function<void()> tap;
        if (!owner)
            tap = [this, role] { open(role); };
        tiles << new RoleCard(owner ? kRoleOwnerIcon : kRoleShieldIcon, colour, Json::text(role, "name"), subtitle, footer,
                              false, std::move(tap));
    }
    for (int i = 0; i < tiles.size(); ++i) {
        tiles[i]->setFixedSize(tileWidth, tileHeight);
        // Fills row by row: with 4 columns the tile at index 5 lands in row 1, column 1.
        grid->addWidget(tiles[i], i / columns, i % columns, Qt::AlignTop | Qt::AlignLeading);
    }
    // The first unused row and column take the spare room, so the tiles stay packed at the start.
    // For 5 tiles in 4 columns that is row (5 + 3) / 4 = 2.
    grid->setRowStretch(int(tiles.size() + columns - 1) / columns, 1);
    grid->setColumnStretch(columns, 1);
    scroll->setWidget(inner);
    m_content = scroll;
    // Read by resizeEvent to tell whether the column count has changed.
    m_content->setProperty("columns", columns);
    m_layout->addWidget(m_content);
}

void RolesGrid::open(std::optional<json::object> role)
{
    // Without a reply there is no catalogue to hand to the editor, so the press does nothing.
    if (!m_reply)
        return;
    RoleEditorArgs args{std::move(role), RoleRules::catalogue(*m_reply)};
    QPointer<RolesGrid> self(this);
    // The lambda captures nothing and takes its data as parameters, which are kept in the
    // coroutine's frame. Captures would live in the lambda object, which is gone after this
    // statement while the coroutine is still waiting.
    Uncaught::detach([](QPointer<RolesGrid> grid, RoleEditorArgs args) -> QCoro::Task<void> {
        const std::optional<bool> done = co_await Nav::pushFor<bool>(grid, Paths::of(Paths::kRoleEditor), std::move(args));
        // The grid may have gone while the editor was open, and an editor left without an answer
        // changes nothing here.
        if (grid && done.value_or(false))
            co_await grid->load();
    }(self, std::move(args)));
}
