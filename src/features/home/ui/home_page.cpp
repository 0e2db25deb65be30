/*
 * Builds the home screen and replaces its body when the figures or the session change. The
 * constructor sets up the lasting parts, a top bar and an area inside a reloading frame, then
 * starts a load and watches both cubits. Their changes lead to render(), which updates the bar and
 * puts a dashboard, an error or a skeleton into the area. The figures come from the cubit's state,
 * so a rebuild needs no new request.
 */
#include "features/home/ui/home_page.h"

#include "core/auth/session.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/store/store_profile.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_stat.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/navigation.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/section_card.h"
#include "core/widgets/skeleton_rows.h"
#include "features/home/data/dashboard_cubit.h"
#include "features/home/texts.h"
#include "features/home/ui/sales_chart.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHomeMargin = 20;
constexpr int kHomeChartMinHeight = 300;

char16_t tileGlyph(DashboardTile::Kind kind)
{
    using K = DashboardTile::Kind;
    switch (kind) {
    case K::TodaySales: return AppIcons::payments;
    case K::TodayInvoices: return AppIcons::receipt;
    case K::TodayProfit: return AppIcons::trendingUp;
    case K::ThisMonth: return AppIcons::calendarMonth;
    case K::OwedToYou: return AppIcons::callReceived;
    case K::YouOwe: return AppIcons::callMade;
    case K::RunningLow: return AppIcons::inventory;
    case K::ExpiringSoon: return AppIcons::eventBusy;
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // that check enum switches point to a newly added kind.
    return AppIcons::dashboard;
}

char16_t actionGlyph(QuickAction::Icon icon)
{
    using I = QuickAction::Icon;
    switch (icon) {
    case I::Till: return AppIcons::pointOfSale;
    case I::Truck: return AppIcons::localShipping;
    case I::AddBox: return AppIcons::addBox;
    case I::RequestQuote: return AppIcons::requestQuote;
    case I::QrScanner: return AppIcons::qrScanner;
    }
    return AppIcons::dashboard;
}

// Gives the tiles equal stretch, so they share the row's width and a row of three has wider tiles
// than a row of four.
QWidget *tileRow(const std::vector<DashboardTile> &tiles)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const DashboardTile &tile : tiles) {
        auto *stat = new DeskStat({tileGlyph(tile.kind), tile.label, tile.value, tile.colour});
        // The name contains the translated label, so it differs from one language to another.
        stat->setObjectName(QStringLiteral("tile:") + tile.label);
        layout->addWidget(stat, 1);
    }
    return row;
}

} // namespace

QuickActions::QuickActions(const Session &session, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quickActions"));
    // The parent, when there is one, supplies the language for the texts.
    const HomeTexts texts(l10nOf(parent ? parent : this));
    const StoreProfile &profile = StoreProfile::of(&session);
    // Any language other than English takes the Arabic form of the profile's text.
    const bool arabic = l10nOf(parent ? parent : this).language() != AppLocalizations::Language::English;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    bool first = true;
    // The returned list lives until the loop ends. The permission check borrows the session only
    // while quickActions filters, so no button holds on to it.
    for (const QuickAction &action :
         quickActions([&session](const QString &key) { return session.can(key); }, texts, profile.add(arabic))) {
        // The icon and the one-line label sit together in the middle in both directions, and
        // a long label is cut with an ellipsis rather than pushing the icon out.
        auto *button = new QPushButton;
        ScriptName::set(button, QStringLiteral("quick:") + action.route);
        // The button has no text of its own, since its label is a child widget; the accessible
        // name and tooltip carry the full wording, also when the label is cut.
        button->setAccessibleName(action.label);
        button->setToolTip(action.label);
        button->setMinimumHeight(48);
        button->setMaximumHeight(48);
        // Ignoring the width hint, together with the equal stretch below, keeps the buttons the
        // same width however long their labels are.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const QColor ink = first ? AppColors::white : AppColors::text;
        if (first)
            AppButtons::confirm(button);
        else
            AppButtons::secondary(button);
        auto *inside = new QHBoxLayout(button);
        inside->setContentsMargins(12, 0, 12, 0);
        inside->setSpacing(8);
        auto *glyph = new QLabel;
        glyph->setPixmap(AppIcons::pixmap(actionGlyph(action.icon), 20, first ? AppColors::white : AppColors::brand,
                                          button->devicePixelRatioF()));
        auto *label = new ElidedLabel(action.label);
        label->setObjectName(QStringLiteral("quickLabel"));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ink);
        label->setPalette(palette);
        label->setFont(AppText::font(14, 600));
        // Without this the icon and label would take the mouse events themselves, and a press on
        // them would not reach the button as its own.
        for (QWidget *part : {static_cast<QWidget *>(glyph), static_cast<QWidget *>(label)})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Caps the label at its text width plus 2 pixels of slack: a text 80 pixels wide gets at
        // most 82. Its stretch of 100 claims the space up to that cap, and the two outer stretches
        // split the remainder evenly.
        label->setMaximumWidth(QFontMetrics(label->font()).horizontalAdvance(action.label) + 2);
        inside->addStretch(1);
        inside->addWidget(glyph);
        inside->addWidget(label, 100); // up to its whole text; the rest centres it
        inside->addStretch(1);
        const QString route = action.route;
        // The route is captured by value because the action it came from is gone once the
        // constructor returns.
        QObject::connect(button, &QPushButton::clicked, button, [button, route] { Nav::go(button, route); });
        row->addWidget(button, 1);
        first = false;
    }
}

// The cubit is a child of the page and is deleted with it, while the session is held by reference
// and must outlive the page.
HomePage::HomePage(ApiClient &api, SessionCubit &session, Clock *clock, QWidget *parent)
    : QWidget(parent), m_cubit(new DashboardCubit(api, this)), m_session(session), m_clock(clock)
{
    setObjectName(QStringLiteral("homePage"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *refresh = new QToolButton;
    ScriptName::set(refresh, QStringLiteral("homeRefresh"));
    refresh->setIcon(AppIcons::icon(AppIcons::refresh, AppColors::slate));
    AppButtons::icon(refresh);
    connect(refresh, &QToolButton::clicked, this, [this] { Uncaught::detach(m_cubit->load()); });
    m_topBar = new DeskTopBar({AppIcons::dashboard, {}, std::nullopt, {refresh}, false});
    m_layout->addWidget(m_topBar);

    // Stays in place for the page's whole life, so render() can swap the body without touching the
    // frame around it.
    m_area = new QWidget;
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // Coming back to the section, or a write elsewhere while it shows, loads the figures again.
    m_layout->addWidget(new OnShown(m_area, [this] { Uncaught::detach(m_cubit->load()); }, m_clock), 1);

    // A QCoro task starts running at once, so the loading state is already set when the watches
    // below are attached.
    Uncaught::detach(m_cubit->load());
    // A change of figures may leave the current body standing, but a session change forces a
    // rebuild, because the shortcuts depend on the user's permissions.
    watch(m_cubit, this, [this](const DashboardState &) { render(false); });
    watch(&m_session, this, [this](const auto &) { render(true); });
}

QWidget *HomePage::dashboardColumn(const Session &session)
{
    const DashboardState &state = m_cubit->state();
    const HomeTexts texts(l10nOf(this));
    // Needs loaded data: render() calls this method only after checking for it. The reference
    // points into the cubit's state and is used only while the widgets are built.
    const json::object &data = *state.data;
    const DashboardTiles tiles = DashboardTiles::of(data, texts);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kHomeMargin, kHomeMargin, kHomeMargin, kHomeMargin);
    column->setSpacing(0);
    // The page is passed as parent so the texts can be looked up during construction; the column
    // then moves the row under content.
    column->addWidget(new QuickActions(session, this));
    if (!tiles.first.empty()) {
        column->addSpacing(16);
        column->addWidget(tileRow(tiles.first));
    }
    column->addSpacing(12);
    column->addWidget(tileRow(tiles.second));
    column->addSpacing(16);
    // Without a chart in the reply both the chart and the lists are left out, and the stretch
    // below keeps the tiles at the top.
    if (data.contains("chart")) {
        auto *lower = new QWidget;
        lower->setMinimumHeight(kHomeChartMinHeight);
        auto *row = new QHBoxLayout(lower);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        auto *chartCard = new SectionCard(texts.salesLast30(), new SalesChart(state.list("chart"), m_clock));
        row->addWidget(chartCard, 3);
        // The chart and the lists share the width 3 to 2, so 1000 pixels split into about 600 and
        // 400.
        row->addWidget(new TopLists(state.list("top_products"), state.list("cash"), this), 2);
        column->addWidget(lower, 1);
    } else {
        column->addStretch(1);
    }

    // The lower row takes what height is left and its two lists scroll on their own: a page
    // that scrolled too would put a scroll area inside a scroll area. Only on a phone, where the
    // lists are plain columns, does the whole column scroll.
    if (!isPhone(this))
        return content;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    ScrollBars::slim(scroll);
    return scroll;
}

void HomePage::render(bool rebuild)
{
    const DashboardState &state = m_cubit->state();
    const HomeTexts texts(l10nOf(this));
    const std::optional<Session> session = m_session.session();
    if (!session)
        return; // signed out: the router leaves this page

    // The same clock goes to the chart, so the date in the bar and the chart's last day agree.
    const QDate today = m_clock ? m_clock->now().date() : QDate::currentDate();
    m_topBar->setTitle(texts.greeting(session->userName()));
    // The store's name keeps its own direction inside the line, whatever the language.
    m_topBar->setSubtitle(QChar(0x2068) + session->storeName() + QChar(0x2069) + QStringLiteral(" • ")
                          + Fmt::date(today));
    // Set on each render so that the tooltip follows a change of language.
    for (QToolButton *button : m_topBar->findChildren<QToolButton *>(QStringLiteral("homeRefresh")))
        button->setToolTip(texts.tryAgain());

    // Once data has come, a load under way or a failed reload leaves the screen as it is.
    if (!rebuild && m_body && state.data && (state.loading || state.error))
        return;
    // Data comes before an error: a rebuild after a failed reload draws the earlier figures again.
    // The error shows only while no load has yet succeeded, and the skeleton only when there is
    // neither.
    QWidget *next = nullptr;
    if (state.data)
        next = dashboardColumn(*session);
    else if (state.error)
        next = new ErrorState(state.error, [this] { Uncaught::detach(m_cubit->load()); });
    else
        next = new SkeletonRows(6);
    if (m_body) {
        // Focus inside the old body would move on to the next control in the window (a
        // navigation pill, scrolling its strip); it stays with the page instead.
        if (m_body->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        // Hidden now because deleteLater() waits for the event loop, and the old body would
        // otherwise show beside the new one. Deleting it directly would be unsafe: the retry
        // action inside an ErrorState calls load(), whose state change can lead back here while
        // that widget's own handler is still running.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    m_area->layout()->addWidget(m_body);
}

