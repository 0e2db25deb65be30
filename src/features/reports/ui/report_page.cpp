/*
 * Builds one report's screen and keeps it in step with its cubit and the session. The filter and
 * paging controls go through change(), which starts a load, and the states that load emits come
 * back through render(). Export and print share wholePeriod(), which gathers the rows of all pages
 * into one view, and then hand it to the workbook or the printer. These are coroutines, so they
 * check a guarded pointer before using the page after a wait.
 */
#include "features/reports/ui/report_page.h"

#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/error_state.h"
#include "core/widgets/excel_export.h"
#include "core/widgets/lists/date_range_bar.h"
#include "core/widgets/lists/on_shown.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/print/print_actions.h"
#include "core/widgets/script_name.h"
#include "core/widgets/scroll_bars.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/segmented_choice.h"
#include "features/reports/data/report_catalog.h"
#include "features/reports/data/report_cubit.h"
#include "features/reports/data/report_view_model.h"
#include "features/reports/texts.h"
#include "features/reports/ui/report_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The fallback is only for display: it names the choice in force when the filter was never set,
// and is not written into the filters.
QString reportFilterText(const json::object &filters, std::string_view key, const char *fallback)
{
    const QString value = Json::text(filters, key);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// A button that opens a menu of choices and names the current one.
QPushButton *reportMenuButton(const QString &name, const QString &shown,
                              const QList<std::pair<QString, QString>> &items, std::function<void(QString)> choose)
{
    auto *button = new QPushButton(shown);
    ScriptName::set(button, name);
    AppButtons::secondary(button);
    button->setMinimumHeight(36);
    auto *menu = new QMenu(button);
    for (const auto &[value, label] : items) {
        QAction *action = menu->addAction(label);
        // The object name carries the untranslated value, so an entry can be found whatever
        // language its label is in.
        action->setObjectName(value);
        QObject::connect(action, &QAction::triggered, button, [choose, value] { choose(value); });
    }
    button->setMenu(menu);
    return button;
}

} // namespace

json::object ReportPage::openingPatch(const ReportDef &def, const QDate &today)
{
    // An undated report opens with no period. For a dated one, a `today` on the 17th gives the 1st
    // to the 17th of that month.
    if (!def.dated)
        return {};
    return json::object{{"from", Json::jstr(Fmt::apiDate(QDate(today.year(), today.month(), 1)))},
                        {"to", Json::jstr(Fmt::apiDate(today))}};
}

ReportPage::ReportPage(ApiClient &api, SessionCubit &session, const ReportDef &def, Clock *clock, QWidget *parent)
    : QWidget(parent), m_def(def), m_session(session), m_clock(clock)
{
    ScriptName::set(this, QStringLiteral("reportPage:") + def.key);
    json::object initial;
    // Sent with the first request and matching the fallback the group menu shows. A report without
    // groups sends no group at all.
    if (!def.groups.isEmpty())
        initial["group"] = "day";
    m_cubit = new ReportCubit(api, def.key, initial, this);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    const ReportsTexts texts(l10nOf(this));
    m_branchSwitch = new QWidget;
    auto *branchRow = new QHBoxLayout(m_branchSwitch);
    branchRow->setContentsMargins(0, 0, 8, 0);
    branchRow->setSpacing(6);
    auto *storeIcon = new QLabel;
    storeIcon->setPixmap(AppIcons::pixmap(AppIcons::store, 20, AppColors::slate, devicePixelRatioF()));
    branchRow->addWidget(storeIcon);
    m_allBranches = new QCheckBox;
    ScriptName::set(m_allBranches, QStringLiteral("allBranches"));
    branchRow->addWidget(m_allBranches);
    // clicked comes only from the user. render() calls setChecked() on this box, and with toggled
    // that would start another load.
    connect(m_allBranches, &QCheckBox::clicked, this, [this](bool on) {
        // Switching off sends null, which removes the key from the query instead of sending false.
        change(json::object{{"all_branches", on ? json::value(true) : json::value(nullptr)}});
    });

    m_export = new QToolButton;
    ScriptName::set(m_export, QStringLiteral("reportExport"));
    m_export->setIcon(AppIcons::icon(AppIcons::tableView, AppColors::slate));
    AppButtons::icon(m_export);
    // A slot cannot await, so the coroutine is started here and left to run on its own.
    connect(m_export, &QToolButton::clicked, this, [this] { Uncaught::detach(exportSheet()); });
    m_print = new QToolButton;
    ScriptName::set(m_print, QStringLiteral("reportPrint"));
    m_print->setIcon(AppIcons::icon(AppIcons::print, AppColors::slate));
    AppButtons::icon(m_print);
    connect(m_print, &QToolButton::clicked, this, [this] { Uncaught::detach(print()); });

    m_topBar = new DeskTopBar({m_def.icon, m_def.title(texts), std::nullopt, {m_branchSwitch, m_export, m_print}, true});
    m_layout->addWidget(m_topBar);

    auto *frame = new QWidget;
    auto *frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    m_filters = new QWidget;
    m_filters->setLayout(new QVBoxLayout);
    m_filters->layout()->setContentsMargins(0, 0, 0, 0);
    frameColumn->addWidget(m_filters);
    m_progress = new ProgressLine;
    frameColumn->addWidget(m_progress);
    m_area = new QWidget;
    m_area->setLayout(new QVBoxLayout);
    m_area->layout()->setContentsMargins(0, 0, 0, 0);
    frameColumn->addWidget(m_area, 1);
    // A new page size goes back to page 1, since page 5 of ten rows each may not exist at fifty
    // each.
    m_pager = new PaginationBar({1, 1, 0, 10, [this](int page) { change(json::object{{"page", page}}); },
                                 [this](int size) { change(json::object{{"per_page", size}, {"page", 1}}); }});
    frameColumn->addWidget(m_pager);
    // Reloads with an empty patch straight through the cubit, so the filters and the page stay as
    // they are; change() would go back to page 1.
    m_layout->addWidget(new OnShown(frame, [this] { Uncaught::detach(m_cubit->load()); }, m_clock), 1);

    const QDate today = m_clock ? m_clock->now().date() : QDate::currentDate();
    // Started before anything watches the cubit. The render at the end of the constructor reads
    // whatever state the load has reached by then, and the watchers bring the rest.
    Uncaught::detach(m_cubit->load(openingPatch(def, today)));
    watch(m_cubit, this, [this](const ReportState &) { render(false); });
    // A session change rebuilds the filters as well as the body, while a new report state rebuilds
    // only what differs.
    watch(&m_session, this, [this](const auto &) { render(true); });
    // Has to come last: render() uses the top bar, filter box, progress line, body area and pager
    // without checking that they exist.
    render(true);
}

ReportTable *ReportPage::table() const
{
    // Null while the body is an error or has not been built yet, so callers have to check.
    return qobject_cast<ReportTable *>(m_body);
}

void ReportPage::change(json::object patch)
{
    // Every change but paging itself starts again from the first page.
    if (!patch.contains("page"))
        patch["page"] = 1;
    Uncaught::detach(m_cubit->load(std::move(patch)));
}

QWidget *ReportPage::filters()
{
    const ReportsTexts texts(l10nOf(this));
    const json::object &current = m_cubit->state().filters;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 4);
    column->setSpacing(8);
    if (m_def.dated) {
        DateRangeBar::Params params;
        params.initial = DatePreset::month;
        params.allowAll = false;
        params.clock = m_clock;
        // An open end arrives as no value and is sent as null, which takes that key out of the
        // filters.
        params.onChanged = [this](std::optional<QString> from, std::optional<QString> to) {
            change(json::object{{"from", from ? json::value(Json::jstr(*from)) : json::value(nullptr)},
                                {"to", to ? json::value(Json::jstr(*to)) : json::value(nullptr)}});
        };
        column->addWidget(new DateRangeBar(std::move(params)));
    }
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    bool any = false;
    if (!m_def.groups.isEmpty()) {
        const QString group = reportFilterText(current, "group", "day");
        QList<std::pair<QString, QString>> groups;
        for (const QString &key : m_def.groups)
            groups << std::pair{key, groupLabel(texts, key)};
        row->addWidget(reportMenuButton(QStringLiteral("reportGroup"), groupLabel(texts, group), groups,
                                        [this](QString value) { change(json::object{{"group", Json::jstr(value)}}); }));
        QList<std::pair<QString, QString>> sorts{{QStringLiteral("total"), texts.sortTotal()},
                                                 {QStringLiteral("count"), texts.sortCount()}};
        // Sorting by quantity is offered only when the rows are products or categories, so the
        // list depends on the group and has to be rebuilt when that changes.
        if (group == u"product" || group == u"category")
            sorts << std::pair{QStringLiteral("quantity"), texts.sortQuantity()};
        sorts << std::pair{QStringLiteral("label"), texts.sortName()};
        const QString sort = reportFilterText(current, "sort", "total");
        // Stays the raw key when the list below has no entry for the current sort.
        QString sortShown = sort;
        for (auto &[value, label] : sorts) {
            // The prefix goes into the list itself, so the button and the menu entries read alike.
            // This must run before the list is handed to the button.
            label = texts.sortBy() + QStringLiteral(": ") + label;
            if (value == sort)
                sortShown = label;
        }
        row->addWidget(reportMenuButton(QStringLiteral("reportSort"), sortShown, sorts,
                                        [this](QString value) { change(json::object{{"sort", Json::jstr(value)}}); }));
        any = true;
    }
    // Only the balances report has two sides to choose from.
    if (m_def.key == u"balances") {
        auto *side = new SegmentedChoice({{QStringLiteral("debtors"), texts.oweYou()}, {QStringLiteral("creditors"), texts.youOwe()}},
                                         reportFilterText(current, "side", "debtors"));
        ScriptName::set(side, QStringLiteral("balanceSide"));
        side->setMinimumWidth(320);
        connect(side, &SegmentedChoice::chosen, this, [this](const QString &value) {
            change(json::object{{"side", Json::jstr(value)}});
        });
        row->addWidget(side);
        any = true;
    }
    row->addStretch(1);
    if (any) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The strip can be wider than the page, so it moves sideways without showing a bar.
        ScrollBars::hiddenSideways(scroll);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(strip);
        // Measured after the controls are in. The vertical bar is switched off, so a lower height
        // would cut them with no way to scroll to the rest.
        scroll->setFixedHeight(strip->sizeHint().height() + 4);
        column->addWidget(scroll);
    } else {
        // With no controls the strip was never given a parent, so nothing else would delete it.
        delete strip;
    }
    return box;
}

// Brings every part of the page in line with the current state, and may run at any time after
// construction. Titles, flags and paging are simply set again; the filters and the body are
// replaced only when their own conditions below ask for it, because replacing them loses menus,
// scroll position and focus.
void ReportPage::render(bool rebuildFilters)
{
    const ReportState &state = m_cubit->state();
    const ReportsTexts texts(l10nOf(this));
    const std::optional<Session> session = m_session.session();

    m_topBar->setTitle(m_def.title(texts));
    // The switch has a meaning only for someone with more than one branch, so it is hidden with
    // one branch or no session.
    m_branchSwitch->setVisible(session && session->branches().size() > 1);
    m_allBranches->setText(texts.allBranches());
    m_allBranches->setChecked(Json::flag(state.filters, "all_branches"));
    m_export->setToolTip(texts.exportAction());
    m_export->setEnabled(!state.rows.empty());
    m_print->setToolTip(texts.printAction());

    // The menus name the filters; the period bar keeps its own choice.
    static const char *const kMenuKeys[] = {"group", "sort", "side"};
    // One string stands for the menus' choices: group product, sort label and no side give
    // "product|label||". It is compared with the one stored at the last rebuild, so a load that
    // changes only the page or the dates leaves the menus alone.
    QString menuState;
    for (const char *key : kMenuKeys)
        menuState += Json::text(state.filters, key) + u'|';
    if (rebuildFilters || m_filters->property("menus").toString() != menuState) {
        // The period bar's choice lives in the widget and not in the cubit, so it has to be
        // carried over when only a menu changed. A full rebuild, or a report without dates, takes
        // the other branch.
        const bool keepPeriod = !rebuildFilters && m_filters->findChild<DateRangeBar *>();
        if (keepPeriod) {
            // Only the strip below the period bar changes.
            QWidget *old = m_filters->layout()->itemAt(0)->widget();
            QWidget *fresh = filters();
            auto *oldBar = old->findChild<DateRangeBar *>();
            auto *freshBar = fresh->findChild<DateRangeBar *>();
            if (oldBar && freshBar) {
                // The fresh box comes with a bar of its own, whose place the old bar takes.
                // replaceWidget() hands back the layout item of the widget it removed, and the
                // caller has to delete it.
                delete fresh->layout()->replaceWidget(freshBar, oldBar);
                // The old bar must belong to the fresh box before the old box is deleted, or it
                // would be deleted along with it.
                oldBar->setParent(fresh);
                freshBar->deleteLater();
            }
            old->hide();
            // Deleted later because a click in one of these menus may be what led here, and its
            // handler still has to return.
            old->deleteLater();
            m_filters->layout()->addWidget(fresh);
        } else {
            // takeAt() passes ownership of the item but does not touch its widget, so both are
            // disposed of separately.
            while (QLayoutItem *item = m_filters->layout()->takeAt(0)) {
                if (QWidget *widget = item->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete item;
            }
            m_filters->layout()->addWidget(filters());
        }
        m_filters->setProperty("menus", menuState);
    }

    // Two kinds of work share the line, so a load that ends while an export is still collecting
    // pages does not hide it.
    m_progress->setVisible(state.loading || m_fetchingAll > 0);

    // A load under way leaves the rows on screen (the progress line says it runs); the
    // answer replaces them once.
    const bool keepRows = state.loading && !rebuildFilters && table() && !state.rows.empty();
    if (!keepRows) {
        const ReportViewModel model = ReportViewModel::of(m_def, state, texts, layoutDirection());
        QWidget *next = nullptr;
        // The error takes over the body only when there are no rows. If a reload fails with rows
        // at hand, their table is shown again.
        if (state.error && state.rows.empty())
            next = new ErrorState(state.error, [this] { Uncaught::detach(m_cubit->load()); });
        else
            next = new ReportTable(m_def, state, model, this);
        if (m_body) {
            // Focus inside the old body stays with the page rather than moving on to the shell.
            if (m_body->isAncestorOf(QApplication::focusWidget()))
                setFocus(Qt::OtherFocusReason);
            m_body->hide();
            m_body->deleteLater();
        }
        m_body = next;
        m_area->layout()->addWidget(m_body);
    }

    // The member is declared as a plain QWidget, but the constructor only ever puts a
    // PaginationBar there.
    auto *pager = static_cast<PaginationBar *>(m_pager);
    if (state.meta) {
        const json::object &meta = *state.meta;
        // A report with no rows may count no pages at all; it is still the one page shown.
        pager->setPage(Fmt::toInt(Json::find(meta, "page")), std::max<qint64>(1, Fmt::toInt(Json::find(meta, "last_page"))),
                       Fmt::toInt(Json::find(meta, "total")), int(Fmt::toInt(Json::find(meta, "per_page"))));
        pager->show();
    } else {
        pager->hide();
    }
}

QCoro::Task<std::optional<ReportViewModel>> ReportPage::wholePeriod()
{
    QPointer<ReportPage> self(this);
    // The progress line runs while the pages arrive, for each press until its pages are in.
    ++m_fetchingAll;
    m_progress->setVisible(true);
    std::optional<ReportViewModel> model;
    std::exception_ptr failure;
    try {
        QCoro::Task<json::array> fetching = m_cubit->allRows();
        json::array rows = co_await std::move(fetching);
        if (self) {
            // Only the rows are replaced. The summary, from which the totals row is made, and the
            // filters come from the cubit's state.
            ReportState whole = m_cubit->state();
            whole.rows = std::move(rows);
            model = ReportViewModel::of(m_def, whole, ReportsTexts(l10nOf(this)), layoutDirection());
        }
    } catch (...) {
        // Held back so that the count is lowered and the page rendered after a failure too;
        // otherwise the progress line would run on for good. It is thrown again once that is done.
        failure = std::current_exception();
    }
    // With the page gone its members are gone too, so the count is left alone and a failure is
    // dropped, there being nobody to show it to.
    if (!self)
        co_return std::nullopt;
    --m_fetchingAll;
    render(false);
    if (failure)
        std::rethrow_exception(failure);
    co_return model;
}

QCoro::Task<> ReportPage::exportSheet()
{
    QPointer<ReportPage> self(this);
    try {
        QCoro::Task<std::optional<ReportViewModel>> fetching = wholePeriod();
        const std::optional<ReportViewModel> model = co_await std::move(fetching);
        // No model means the page went away during the fetch; a failed fetch arrives as an
        // exception instead.
        if (!self || !model)
            co_return;
        const ReportsTexts texts(l10nOf(this));
        const QString title = m_def.title(texts);
        std::optional<QString> subtitle;
        if (!model->period.isEmpty())
            subtitle = texts.period() + QStringLiteral(": ") + model->period;
        // Inside the try, so a failure to save the workbook is shown in the same way as a failed
        // fetch.
        co_await ExcelExport::saveSheet(this, model->headers, model->exportRows, title, subtitle, model->totalsRow);
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
    }
}

QCoro::Task<> ReportPage::print()
{
    QPointer<ReportPage> self(this);
    std::optional<ReportViewModel> model;
    try {
        QCoro::Task<std::optional<ReportViewModel>> fetching = wholePeriod();
        model = co_await std::move(fetching);
    } catch (...) {
        // Without the page there is no place to show the error, and it ends here.
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    if (!self || !model)
        co_return;
    const ReportsTexts texts(l10nOf(this));
    A4Section section;
    if (!model->period.isEmpty())
        section.meta = {{texts.period(), model->period}};
    // Paper takes the ready texts where the workbook takes typed cells, and the summary goes along
    // as label and value pairs instead of a totals row.
    section.headers = model->headers;
    section.rows = model->textRows;
    section.extra = model->summaryTexts;
    co_await PrintActions(this).printA4(m_def.title(texts), std::move(section));
}
