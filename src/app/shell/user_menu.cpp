/*
 * Paints the chip with the user's and the branch's name, and turns a click on it into a popup
 * menu. A left release inside the chip calls openMenu(), which builds a new menu from the held
 * session and places it; the data of the picked entry then goes to choose(), which opens a dialog,
 * navigates, signs out or switches the branch. The constructor and chipLayout() use the same
 * fonts, gaps and paddings and have to change together, because the first fixes the width that the
 * second divides up.
 */
#include "app/shell/user_menu.h"

#include "app/router/app_redirect.h"
#include "app/router/app_router.h"
#include "app/shell/texts.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/initials.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "features/auth/ui/switch_user_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kSwapGlyph = 0xE8D4;
constexpr char16_t kPersonGlyph = 0xE7FD;
constexpr char16_t kLogoutGlyph = 0xE9BA;
constexpr char16_t kRadioOn = 0xE837;
constexpr char16_t kRadioOff = 0xE836;
constexpr char16_t kUnfoldGlyph = 0xE5D7;
constexpr int kAvatar = 30;

constexpr std::string_view kRoleKey = "role";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kIdKey = "id";

// `role` points into the local `user`, which therefore has to live until the name is read. Without
// a role the result is empty, and buildMenu() then falls back to the store's name.
QString roleName(const Session &session)
{
    const json::object user = session.user();
    const json::object *role = Json::objectAt(user, kRoleKey);
    return role ? Json::text(*role, kNameKey) : QString();
}

// Without a branch the text is empty: it measures as zero and the chip's second line stays blank.
QString branchName(const Session &session)
{
    const std::optional<json::object> branch = session.branch();
    return branch ? Json::text(*branch, kNameKey) : QString();
}

// A row that only shows something: the action is disabled, so it cannot be picked and never
// reaches choose(). The action owns `content` and the menu owns the action, so both go with the
// menu.
QWidgetAction *fixedRow(QMenu *menu, QWidget *content)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(content);
    action->setEnabled(false);
    return action;
}

} // namespace

// The parameter is moved from in the initialiser list, so the body must read m_session instead.
UserMenu::UserMenu(Session session, QWidget *parent) : QWidget(parent), m_session(std::move(session))
{
    ScriptName::set(this, QStringLiteral("userMenu"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_session.userName());
    // Whole pixels, rounded up: the chip is laid out from the same fractional widths.
    const QFontMetricsF nameMetrics(AppText::font(12.5, 700));
    const QFontMetricsF branchMetrics(AppText::font(11, 400));
    const qreal branchWidth = branchMetrics.horizontalAdvance(branchName(m_session))
                              + (showsBranchHint() ? kHintGap + kHintIcon : 0);
    // The wider line decides. With a name of 70.2 pixels and a branch of 60.5 plus 15 for the
    // hint, the larger is 75.5, rounded up to 76.
    const int textWidth = int(std::ceil(std::max(nameMetrics.horizontalAdvance(m_session.userName()), branchWidth)));
    // The fixed parts add up to 58 pixels across, so a text width of 76 gives a chip widget 134
    // wide and 38 high.
    setFixedSize(kOuterGap + 4 + kAvatar + 8 + textWidth + 10, 4 + kAvatar + 4);
}

QString UserMenu::initialOf(const QString &name)
{
    return Initials::of(name);
}

// The same condition as the branch list in buildMenu(), so the hint shows exactly when the menu
// offers branches to switch between.
bool UserMenu::showsBranchHint() const
{
    return m_session.branches().size() > 1;
}

// Each part is laid out as if from the left and then passed through fromStart(), so no other line
// here deals with direction. The texts are elided first and their rectangles shrunk to the result,
// which lets the hint follow the branch name directly.
UserMenu::ChipLayout UserMenu::chipLayout() const
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Mirrors a rectangle laid out from the left edge when lines start at the right.
    const auto fromStart = [&](const QRectF &r) {
        // In a widget 134 wide the avatar spans 10 to 40, so mirrored it starts at 134 - 40 = 94.
        return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r;
    };
    ChipLayout out;
    out.chip = fromStart(QRectF(kOuterGap, 0, width() - kOuterGap, height()));
    out.avatar = fromStart(QRectF(kOuterGap + 4, 4, kAvatar, kAvatar));
    const qreal textStart = kOuterGap + 4 + kAvatar + 8;
    const qreal textWidth = width() - textStart - 10;
    const QFontMetricsF nameMetrics(AppText::font(12.5, 700));
    const QFontMetricsF branchMetrics(AppText::font(11, 400));
    out.nameText = nameMetrics.elidedText(m_session.userName(), Qt::ElideRight, textWidth);
    out.name = fromStart(QRectF(textStart, 3, std::min(textWidth, nameMetrics.horizontalAdvance(out.nameText)), 18));
    const qreal hint = showsBranchHint() ? kHintGap + kHintIcon : 0;
    // The hint's room is taken off before eliding, so a long branch name is cut rather than
    // pushing the hint out. The floor of zero keeps a very small width from turning negative.
    const qreal branchRoom = std::max<qreal>(0, textWidth - hint);
    out.branchText = branchMetrics.elidedText(branchName(m_session), Qt::ElideRight, branchRoom);
    const qreal branchWidth = std::min(branchRoom, branchMetrics.horizontalAdvance(out.branchText));
    out.branch = fromStart(QRectF(textStart, 20, branchWidth, 15));
    // With a branch name of 60.5 the hint starts at 48 + 60.5 + 2 = 110.5 and ends at 123.5, just
    // inside the text area's end at 124.
    if (showsBranchHint())
        out.hint = fromStart(QRectF(textStart + branchWidth + kHintGap, 21, kHintIcon, kHintIcon));
    return out;
}

void UserMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChipLayout laid = chipLayout();
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::tealTrack);
    // The radius is more than half the height of 38, so Qt limits it vertically to 19 and the ends
    // have no straight edge.
    painter.drawRoundedRect(laid.chip, 24, 24);

    painter.setBrush(AppColors::brand);
    painter.drawEllipse(laid.avatar);
    painter.setPen(AppColors::white);
    painter.setFont(AppText::font(13, 700));
    painter.drawText(laid.avatar, Qt::AlignCenter, initialOf(m_session.userName()));

    // The rectangles are already placed for the direction: the painter must not mirror the
    // alignment a second time.
    const Qt::Alignment align = Qt::AlignAbsolute | Qt::AlignVCenter
                                | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    painter.setPen(AppColors::text);
    painter.setFont(AppText::font(12.5, 700));
    painter.drawText(laid.name, align, laid.nameText);
    painter.setPen(AppColors::slate);
    painter.setFont(AppText::font(11, 400));
    painter.drawText(laid.branch, align, laid.branchText);
    if (!laid.hint.isNull())
        painter.drawPixmap(laid.hint.topLeft(), AppIcons::pixmap(kUnfoldGlyph, kHintIcon, AppColors::slate, devicePixelRatioF()));
}

// The type of an entry's data tells its kind: a qint64 is a branch to switch to, a QString one of
// the fixed actions. choose() depends on that, so a new entry has to keep to it.
QMenu *UserMenu::buildMenu()
{
    const ShellTexts texts(l10nOf(this));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("userMenuPopup"));

    auto *header = new QWidget;
    header->setFixedHeight(48);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 4, 16, 4);
    headerColumn->setSpacing(0);
    auto *name = new QLabel(m_session.userName());
    name->setFont(AppText::font(14, 700));
    name->setStyleSheet(QStringLiteral("color: %1").arg(AppColors::css(AppColors::text)));
    const QString role = roleName(m_session);
    auto *below = new QLabel(role.isEmpty() ? m_session.storeName() : role);
    below->setFont(AppText::font(12, 400));
    below->setStyleSheet(QStringLiteral("color: %1").arg(AppColors::css(AppColors::slate)));
    headerColumn->addWidget(name);
    headerColumn->addWidget(below);
    menu->addAction(fixedRow(menu, header));

    const QList<json::object> branches = m_session.branches();
    if (branches.size() > 1) {
        menu->addSeparator();
        auto *caption = new QLabel(texts.userMenuSwitchBranch());
        caption->setFixedHeight(30);
        caption->setContentsMargins(16, 0, 16, 0);
        caption->setFont(AppText::font(12, 700));
        caption->setStyleSheet(QStringLiteral("color: %1").arg(AppColors::css(AppColors::slate)));
        menu->addAction(fixedRow(menu, caption));
        const std::optional<qint64> current = m_session.branchId();
        for (const json::object &branch : branches) {
            // A branch without an id is left out, as its entry would have nothing to switch to.
            const std::optional<qint64> id = Json::intOpt(branch, kIdKey);
            if (!id)
                continue;
            // When the session has no branch id, no entry is shown as chosen.
            const bool on = current && *current == *id;
            QAction *entry = menu->addAction(AppIcons::icon(on ? kRadioOn : kRadioOff, AppColors::brand),
                                             Json::text(branch, kNameKey));
            entry->setData(QVariant::fromValue<qint64>(*id));
        }
    }
    menu->addSeparator();
    menu->addAction(AppIcons::icon(kSwapGlyph, AppColors::slate), texts.userMenuSwitchCashier())
        ->setData(QString::fromLatin1(kSwitchValue));
    menu->addAction(AppIcons::icon(kPersonGlyph, AppColors::slate), texts.userMenuChangePassword())
        ->setData(QString::fromLatin1(kAccountValue));
    menu->addAction(AppIcons::icon(kLogoutGlyph, AppColors::red), texts.userMenuSignOut())
        ->setData(QString::fromLatin1(kLogoutValue));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 16px; }"));
    connect(menu, &QMenu::triggered, this, [this](QAction *action) { choose(action->data()); });
    return menu;
}

void UserMenu::choose(const QVariant &value)
{
    // Texts have to be handled first and return: a QString variant also reports that it can
    // convert to qint64, so an action's text would otherwise reach the branch switch as a number.
    // An unknown text does nothing.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String(kSwitchValue)) {
            Uncaught::detach(showSwitchUserDialog(this));
        } else if (text == QLatin1String(kAccountValue)) {
            Nav::go(this, Paths::of(Paths::kAccount));
        } else if (text == QLatin1String(kLogoutValue)) {
            if (AppScope *scope = scopeOf(this); scope && scope->sessionCubit())
                Uncaught::detach(scope->sessionCubit()->logout());
        }
        return;
    }
    if (value.canConvert<qint64>())
        Uncaught::detach(switchBranchAndRebuild(this, value.value<qint64>()));
}

void UserMenu::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press also makes Qt send the matching release here, and that release opens the
    // menu.
    event->accept();
}

void UserMenu::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void UserMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // The release arrives even when the pointer has left the chip, so pressing and dragging away
    // cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    openMenu();
}

// popup() returns at once and the choice arrives later through the menu's triggered signal. The
// returned pointer is good only until the menu closes.
QMenu *UserMenu::openMenu()
{
    QMenu *menu = buildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The style sheet decides the menu's paddings: only a polished menu knows its real size.
    menu->ensurePolished();
    menu->adjustSize();
    const QRect chip(mapToGlobal(QPoint(0, 0)), size());
    const QRect window(this->window()->mapToGlobal(QPoint(0, 0)), this->window()->size());
    const QPoint at = menuPosition(chip, window, menu->size(), layoutDirection() == Qt::RightToLeft);
    menu->popup(at);
    // Right to left, the toolkit reads a popup's point as its right edge near the pointer and
    // as its left edge elsewhere; the menu goes where it was placed either way.
    if (menu->pos() != at)
        menu->move(at);
    return menu;
}

QPoint UserMenu::menuPosition(const QRect &chip, const QRect &window, QSize menu, bool rtl)
{
    // Under the chip from its start edge; the chip sits at the window's end edge and the menu is
    // wider, so it is pulled back inside the window.
    const int wanted = rtl ? chip.right() + 1 - menu.width() : chip.left();
    const int lowest = window.left() + kWindowGap;
    // std::clamp needs its upper bound not below the lower one. A menu wider than the window would
    // break that, so it then starts at the lower bound.
    const int highest = std::max(lowest, window.right() + 1 - kWindowGap - menu.width());
    // In a window from 0 to 1000, a chip at 860 with a menu 220 wide wants 860, but the highest
    // place is 1000 - 8 - 220 = 772, so it opens at 772.
    return {std::clamp(wanted, lowest, highest), chip.top() + kMenuOffset};
}

// `context` and the scope are used only before the wait, because the widgets may be gone after it;
// the router is checked again through its guard. Without a router or a session holder nothing is
// switched. If the switch throws, the navigation is not reached and the user stays on the same
// page.
QCoro::Task<void> switchBranchAndRebuild(QWidget *context, qint64 branchId)
{
    QPointer<QWidget> caller(context);
    AppRouter *router = AppRouter::of(context);
    AppScope *scope = scopeOf(context);
    if (!router || !scope || !scope->sessionCubit())
        co_return;
    QPointer<AppRouter> guard(router);
    // Noted before anything changes: the sections are about to be rebuilt from scratch.
    const QString noted = router->location().toString();
    co_await scope->sessionCubit()->switchBranch(branchId);
    if (!guard)
        co_return;
    // The location travels as one query value, so its own separators must be encoded: /a?x=1&y=2
    // becomes %2Fa%3Fx%3D1%26y%3D2. Unencoded, the part after & would be read as a parameter of
    // the switching page.
    guard->go(Paths::of(Paths::kSwitching) + QLatin1Char('?') + QLatin1String(Paths::kSwitchingTo)
              + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(noted)));
}
