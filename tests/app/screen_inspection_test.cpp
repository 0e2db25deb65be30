// Every screen the router knows, as the owner sees it over the demo data, in each of the three
// languages at the smallest supported window and a large one: checked widget by widget
// (support/screen_inspection.h) and saved under build/screenshots/inspection for review.
// Each language is one signed-in program that walks every route at both sizes: every tab of a
// tabbed page, the lists with their first row opened (its side panel, the row opened in place
// or the page it leads to), and each section once under the offline strip.
#include "app/router/app_router.h"
#include "app/router/feature_routes.h"
#include "app/router/section_stack.h"
#include "app/shell/app_shell.h"
#include "app/shell/nav_pill.h"
#include "app/shell/side_nav.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/arabic_check.h"
#include "core/services/app_services.h"
#include "core/l10n/locale_cubit.h"
#include "core/routing/paths.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/widgets/desk/desk_page.h"
#include "core/widgets/desk/desk_table.h"
#include "core/widgets/desk/desk_tabs_page.h"
#include "core/widgets/expandable_tile.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/onboarding/ui/onboarding_page.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/pos_page.h"
#include "features/products/ui/labels/label_dialog.h"
#include "features/reports/data/report_catalog.h"
#include "invoice_routes.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ScreenInspection::Finding;

// Findings the inspection reports that are not this test's to mend: each names its defect.
// Any finding not matched here fails the test; mending a defect removes its entry.
struct KnownFinding
{
    char check;
    // Wildcards: the route pattern and the widget's path.
    const char *route;
    const char *path;
    const char *defect;
};

const KnownFinding kKnownFindings[] = {
    // Texts in another language's wording.
    {'a', "*", "*ReceiptDesigner*SwitchRow*",
     "the receipt's blocks carry one Arabic name each for both Arabics (\"الشعار\" for the logo), as the receipt's block table "
     "names them; the Egyptian texts table words the store profile's logo \"اللوجو\""},
    {'a', "/onboarding", "*CatalogStep*ChoiceChip", "demo data: the category \"Services\" shares its name with a catalogue text"},
    {'a', "/products/lookups", "*LookupList*ElidedLabel", "demo data: the category \"Services\" shares its name with a catalogue text"},
    {'a', "/hr", "*EmployeesTable*ElidedLabel", "demo data: the role \"Cashier\" shares its name with a catalogue text"},
    {'a', "/hr", "*PersonProfilePage*identityCard/StatusChip", "demo data: the role \"Cashier\" shares its name with a catalogue text"},
    // Scroll areas.
    {'d', "*", "*ReceiptDesigner*",
     "the receipt designer is a fixed-height row whose settings column and preview scroll on their own, on a page "
     "that scrolls"},
};


// The sheets, dialogs and side panels a page opens from its main buttons: each is a screen
// state of its own, inspected over its page.
struct InspectionOpener
{
    const char *route;
    const char *name;
    // Opens it on `page`; false when the page offers nothing to open it with.
    std::function<bool(QWidget *page)> open;
};

QWidget *inspectionVisible(QWidget *root, const QString &name)
{
    for (QWidget *widget : root->findChildren<QWidget *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

bool inspectionPress(QWidget *root, const char *name)
{
    auto *button = qobject_cast<QAbstractButton *>(inspectionVisible(root, QString::fromLatin1(name)));
    if (!button || !button->isEnabled())
        return false;
    button->click();
    TestUi::settle();
    return true;
}

DeskTableView *inspectionTable(QWidget *page)
{
    for (DeskTableView *table : page->findChildren<DeskTableView *>())
        if (table->isVisible() && table->rowCount() > 0)
            return table;
    return nullptr;
}

// Chooses the list's rows in turn until the side panel offers `action` (none: the first row's
// panel is enough).
bool inspectionOpenRow(QWidget *page, const char *action = nullptr)
{
    DeskTableView *table = inspectionTable(page);
    if (!table)
        return false;
    for (int row = 0; row < std::min(table->rowCount(), 8); ++row) {
        table->moveTo(row);
        for (int round = 0; round < 40; ++round) {
            TestUi::settle();
            QWidget *panel = nullptr;
            for (DeskPage *desk : page->findChildren<DeskPage *>())
                if (desk->isVisible() && desk->panel())
                    panel = desk->panel();
            if (panel && (!action || inspectionVisible(panel, QString::fromLatin1(action))))
                return !action || inspectionPress(panel, action);
            QTest::qWait(5);
        }
    }
    return false;
}

bool inspectionAddCartLine(QWidget *page)
{
    auto *view = page->findChild<PosView *>();
    if (!view)
        return false;
    view->cart().add(Product(json::object{{"id", 9001}, {"name", "Shirt"}, {"sell_price", 100}, {"track_stock", false}}), 2);
    TestUi::settle();
    const QList<QWidget *> rows = view->cartList()->rows();
    if (rows.isEmpty())
        return false;
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    return true;
}

// The sticker dialog over a sticker size too narrow for one of its codes, with the word it
// gives before printing. The stored size is put back once the dialog has read it.
bool inspectionNarrowStickers(QWidget *page)
{
    AppScope *scope = scopeOf(page);
    if (!scope || !scope->services())
        return false;
    PrinterService &printer = *scope->services()->printer;
    const LabelSettings stored = TestSupport::await(printer.labelSettings());
    TestSupport::await(printer.saveLabelSettings(stored.copyWith({.widthMm = 38, .heightMm = 25})));
    const bool arabic = ArabicCheck::isArabic(l10nOf(page));
    const auto product = [](qint64 id, const QString &name, const char *code) {
        return Product(json::object{{"id", id}, {"name", Json::jstr(name)}, {"sell_price", 450},
                                    {"barcodes", json::array{json::object{{"barcode", code}}}}});
    };
    const QList<LabelJob> jobs{
        {product(9101, arabic ? QStringLiteral("شاي أخضر") : QStringLiteral("Green tea"), "6223000000014"), 2},
        {product(9102, arabic ? QStringLiteral("قميص كتان أبيض") : QStringLiteral("White linen shirt"), "TAV-SHIRT-LINEN"), 1}};
    Uncaught::detach(showLabelDialog(page, jobs));
    const bool shown = QTest::qWaitFor(
        [&] {
            auto *dialog = page->window()->findChild<LabelDialog *>();
            return dialog && dialog->isVisible();
        },
        5000);
    TestSupport::await(printer.saveLabelSettings(stored));
    return shown;
}

const InspectionOpener kInspectionOpeners[] = {
    {"/invoices", "side panel", [](QWidget *page) { return inspectionOpenRow(page); }},
    {"/invoices", "record payment", [](QWidget *page) { return inspectionOpenRow(page, "invoice:recordPayment"); }},
    {"/products", "side panel", [](QWidget *page) { return inspectionOpenRow(page); }},
    {"/products", "barcode labels", [](QWidget *page) { return inspectionOpenRow(page, "panelLabels"); }},
    {"/products", "barcode labels too narrow", inspectionNarrowStickers},
    {"/contacts", "side panel", [](QWidget *page) { return inspectionOpenRow(page); }},
    {"/contacts", "collect", [](QWidget *page) { return inspectionOpenRow(page, "collect"); }},
    {"/contacts", "new contact", [](QWidget *page) { return inspectionPress(page, "addContact"); }},
    {"/finance", "new expense", [](QWidget *page) { return inspectionPress(page, "newExpense"); }},
    {"/finance", "transfer", [](QWidget *page) { return inspectionPress(page, "transfer"); }},
    {"/pos", "line editor", inspectionAddCartLine},
    {"/pos", "cashier switch", [](QWidget *page) { return inspectionPress(page, "switchCashier"); }},
    {"/settings/branches", "new branch", [](QWidget *page) { return inspectionPress(page, "newBranch"); }},
};

struct Visit
{
    // The route pattern the location stands for, as the router knows it.
    QString route;
    QString location;
};

// The concrete locations for every route pattern, from the demo data.
QList<Visit> visitsFor(const QString &pattern)
{
    const auto one = [&](const QString &location) { return QList<Visit>{{pattern, location}}; };
    if (pattern == Paths::of(Paths::kReport)) {
        QList<Visit> out;
        for (const ReportDef &report : reportCatalog())
            out.append({pattern, Paths::fill(Paths::kReport, {{QStringLiteral("id"), report.key}, {QStringLiteral("key"), report.key}})});
        return out;
    }
    if (pattern == Paths::of(Paths::kInvoiceFinder))
        return one(pattern + QStringLiteral("?code=INV-000002"));
    if (pattern == Paths::of(Paths::kContactImport))
        return {{pattern, pattern + QStringLiteral("?type=customer")}, {pattern, pattern + QStringLiteral("?type=supplier")}};
    if (pattern == Paths::of(Paths::kStockDocument))
        return one(pattern + QStringLiteral("?type=adjustment"));
    if (pattern.contains(u':'))
        return one(Paths::fill(pattern.toLatin1().constData(), {{QStringLiteral("id"), QStringLiteral("1")}}));
    return one(pattern);
}

// Outside the shell and not for a signed-in owner: the redirect sends them home.
bool signedOutOnly(const QString &pattern)
{
    for (const char *path : {Paths::kSplash, Paths::kSwitching, Paths::kLanguage, Paths::kLogin, Paths::kRegister, Paths::kForgot})
        if (pattern == Paths::of(path))
            return true;
    return false;
}

void gatherPatterns(const QList<RouteDef> &routes, QStringList &out)
{
    for (const RouteDef &route : routes) {
        out << route.path;
        gatherPatterns(route.routes, out);
    }
}

// "*" stands for any run of characters, slashes included.
bool wildcardMatch(const char *pattern, const QString &text)
{
    const QStringList parts = QString::fromUtf8(pattern).split(u'*');
    QStringList escaped;
    for (const QString &part : parts)
        escaped << QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(escaped.join(QStringLiteral(".*")))).match(text).hasMatch();
}

// The entry of kKnownFindings that stands for `finding`, none when it is new.
const KnownFinding *knownEntry(const Finding &finding, const QString &route)
{
    for (const KnownFinding &known : kKnownFindings)
        if (known.check == finding.check && wildcardMatch(known.route, route) && wildcardMatch(known.path, finding.path))
            return &known;
    return nullptr;
}

struct Language
{
    const char *code;
    QLocale locale;
    AppLocalizations::Language language;
};

class ScreenInspectionTest : public AppRootTest
{
protected:
    void SetUp() override
    {
        AppRootTest::SetUp();
        // A blinking caret would differ between two pictures of the same screen.
        QApplication::setCursorFlashTime(0);
        m_texts = ScreenInspection::TextTables::load(QStringLiteral(TAVLINO_SOURCE_DIR "/src"));
    }

    void TearDown() override
    {
        QApplication::setCursorFlashTime(1000);
        AppRootTest::TearDown();
    }

    void inspectAll(const Language &lang)
    {
        ASSERT_GT(m_texts.size(AppLocalizations::Language::English), 500);
        m_lang = lang;
        // The demo's invoices of every kind, as the demo server starts with them.
        if (FakeApi::InvoiceControl::invoices(server->state()).empty())
            FakeApi::InvoiceControl::seedSamples(server->state());
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), lang.code);
        window = TestUi::window(lang.locale, {1024, 768});
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), AppShell::factory());
        window->layout()->addWidget(app);
        ASSERT_TRUE(reaches("/login"));
        TestSupport::await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        ASSERT_TRUE(QTest::qWaitFor([&] { return location() == "/home" || location() == "/onboarding"; }, 5000));
        settle();

        QStringList patterns;
        gatherPatterns(FeatureRoutes::sections(), patterns);
        QStringList outside;
        gatherPatterns(FeatureRoutes::topLevel(), outside);
        for (const QString &pattern : outside)
            if (!signedOutOnly(pattern))
                patterns << pattern;

        for (const QSize size : {QSize(1024, 768), QSize(1600, 900)}) {
            m_size = size;
            window->resize(size);
            settle();
            for (const QString &pattern : patterns)
                for (const Visit &visit : visitsFor(pattern))
                    visitAndInspect(visit);
            inspectOffline();
            inspectOnboardingSteps();
            inspectRepaints(patterns);
        }
        report();
    }

private:
    void settle() { settleWithServer(motions); }

    QString tag(const QString &route) const
    {
        return QStringLiteral("%1 %2 %3x%4").arg(route, QString::fromLatin1(m_lang.code)).arg(m_size.width()).arg(m_size.height());
    }

    void visitAndInspect(const Visit &visit)
    {
        // A toast an earlier screen left would be found on this one.
        if (!Toaster::shown().isEmpty()) {
            motions.advance(Toaster::longLifeMs + ToastCard::enterMs);
            settle();
        }
        app->router().go(visit.location);
        settle();
        const QString reached = location();
        if (app->router().currentScreen() == u"NotFound") {
            ADD_FAILURE() << "no screen for " << visit.location.toStdString();
            return;
        }
        if (!reached.startsWith(visit.location.section(u'?', 0, 0))) {
            m_skipped << QStringLiteral("%1 (sent to %2)").arg(visit.location, reached);
            return;
        }
        inspectHere(visit.route, visit.location);
        for (const InspectionOpener &opener : kInspectionOpeners)
            if (visit.route == QLatin1String(opener.route))
                openAndInspect(visit, opener);
        inspectTabs(visit);
    }

    // Every tab of a tabbed page is a screen of its own, and so is its list with the first row
    // opened: a row that opens in place, or the page a row leads to.
    void inspectTabs(const Visit &visit)
    {
        QWidget *page = app->router().currentPage();
        DeskTabsPage *tabs = nullptr;
        for (DeskTabsPage *candidate : page ? page->findChildren<DeskTabsPage *>() : QList<DeskTabsPage *>())
            if (candidate->isVisible())
                tabs = candidate;
        if (!tabs)
            return;
        const int count = tabs->tabBar()->count();
        for (int index = 0; index < count; ++index) {
            const QString name = QStringLiteral("tab %1").arg(index + 1);
            if (index > 0) {
                tabs->tabBar()->setCurrentIndex(index);
                settle();
                inspectHere(visit.route, visit.location + u' ' + name, name);
            }
            openFirstRow(visit, tabs->currentBody(), name);
        }
        tabs->tabBar()->setCurrentIndex(0);
        settle();
    }

    // Opens the first row of the list `body` shows, inspects what it opened and closes it.
    void openFirstRow(const Visit &visit, QWidget *body, const QString &tab)
    {
        if (!body)
            return;
        const QString name = tab + QStringLiteral(" first row");
        for (ExpandableTile *tile : body->findChildren<ExpandableTile *>()) {
            if (!tile->isVisible() || !tile->body())
                continue;
            tile->setExpanded(true);
            settle();
            inspectHere(visit.route, visit.location + u' ' + name, name);
            tile->setExpanded(false);
            settle();
            return;
        }
        DeskTableView *table = inspectionTable(body);
        if (!table)
            return;
        const QString before = location();
        table->moveTo(0);
        settle();
        if (frontOverlay()) {
            inspectHere(visit.route, visit.location + u' ' + name, name);
            OverlayRoute::dismissAllIn(window.get());
        } else if (location() != before) {
            inspectHere(visit.route, visit.location + u' ' + name, name);
            app->router().pop();
        } else {
            return;
        }
        settle();
    }

    // The sync strip takes its height from every section: each is shown once under the offline
    // strip, with work waiting in the outbox that the service cannot be reached for.
    void inspectOffline()
    {
        const QString waiting = TestSupport::await(services->sync->enqueue(QStringLiteral("expense"), json::object{{"amount", 1}}));
        server->inject(QStringLiteral("POST"), QStringLiteral("/sync/push"), FakeApi::Fault::drop());
        for (const RouteDef &section : FeatureRoutes::sections()) {
            app->router().go(section.path);
            settle();
            if (location() != section.path)
                continue;
            // What the section loaded told the strip the service answers; the push it sends next
            // finds it gone. On a slow machine a sync already on its way (this one then returns at
            // once) or a load of the section answering after the push failed can leave the strip
            // online: the push is tried again then, three times at most.
            for (int attempt = 0; attempt < 3 && (attempt == 0 || app->syncCubit().state().online); ++attempt) {
                TestSupport::await(app->syncCubit().syncNow());
                TestUi::settle();
            }
            if (app->syncCubit().state().online) {
                m_unknown << QStringLiteral("%1: the offline strip did not show").arg(tag(section.path));
                continue;
            }
            inspectHere(section.path, section.path + QStringLiteral(" offline"), QStringLiteral("offline"));
        }
        services->sync->discard(waiting);
        server->clearFaults();
        TestSupport::await(app->syncCubit().syncNow());
        settle();
    }

    // The dialog or sheet in front, wherever it opened (dialogs on the window, sheets on a
    // section's page area); none while only the page shows.
    OverlayRoute *frontOverlay() const
    {
        OverlayRoute *front = nullptr;
        for (OverlayRoute *route : window->findChildren<OverlayRoute *>())
            if (route->isOpen() && route->isVisible())
                front = route;
        return front;
    }

    void openAndInspect(const Visit &visit, const InspectionOpener &opener)
    {
        QWidget *page = app->router().currentPage();
        const QString name = QString::fromLatin1(opener.name);
        if (!page || !opener.open(page)) {
            m_unknown << QStringLiteral("%1: \"%2\" could not be opened").arg(tag(visit.route), name);
            return;
        }
        settle();
        inspectHere(visit.route, visit.location + u' ' + name, name);
        // Back to the page as it was: the dialog gone, no row chosen, the till's cart empty.
        OverlayRoute::dismissAllIn(window.get());
        settle();
        if (DeskTableView *table = inspectionTable(page)) {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Escape);
        }
        if (auto *view = page->findChild<PosView *>())
            view->cart().clear();
        settle();
    }

    void inspectHere(const QString &route, const QString &shotName, const QString &opened = QString())
    {
        checkSideNav(route, opened);
        QWidget *root = window.get();
        if (OverlayRoute *front = frontOverlay())
            root = front;
        for (const Finding &finding : ScreenInspection::inspect(window.get(), root, app->router().currentPage(), m_texts, m_lang.language))
            record(route, finding, opened);
        // The inspection checks each toast's place; the report names the screens that had one,
        // so a clean run says where that was tried.
        for (ToastCard *card : Toaster::shown())
            if (card->isVisible())
                m_toasted << QStringLiteral("%1%2: \"%3\"").arg(tag(route), opened.isEmpty() ? QString() : QStringLiteral(" > ") + opened, card->message());
        savePicture(shotName);
    }

    // The side navigation shows every section it offers whole and at once: an item scrolled
    // out of sight under the fixed system group is one nobody finds.
    void checkSideNav(const QString &route, const QString &opened)
    {
        SideNav *nav = nullptr;
        for (SideNav *candidate : window->findChildren<SideNav *>())
            if (candidate->isVisible())
                nav = candidate;
        if (!nav)
            return;
        QScrollArea *list = nav->list();
        if (const int hidden = list->verticalScrollBar()->maximum(); hidden > 0)
            record(route,
                   {'d', ScreenInspection::pathOf(list, window.get()), QString(),
                    QStringLiteral("the side navigation scrolls: %1 px of it out of sight").arg(hidden)},
                   opened);
        const QRect viewport(list->viewport()->mapTo(window.get(), QPoint()), list->viewport()->size());
        for (NavPill *pill : nav->pills()) {
            const QRect whole(pill->mapTo(window.get(), QPoint()), pill->size());
            const QRect seen = list->isAncestorOf(pill) ? whole & viewport : whole & window->rect();
            if (seen != whole)
                record(route,
                       {'c', ScreenInspection::pathOf(pill, window.get()), pill->label(),
                        QStringLiteral("a navigation item shows y %1..%2 of %3..%4")
                            .arg(seen.top()).arg(seen.bottom()).arg(whole.top()).arg(whole.bottom())},
                       opened);
        }
    }

    // `opened`: the sheet, dialog or panel the page's button opened, if any.
    void record(const QString &route, const Finding &finding, const QString &opened = QString())
    {
        const QString where = opened.isEmpty() ? tag(route) : tag(route) + QStringLiteral(" > ") + opened;
        const QString line = QStringLiteral("check %1 | %2 | %3 | \"%4\" | %5")
                                 .arg(QChar::fromLatin1(finding.check), where, finding.path, finding.text, finding.detail);
        const KnownFinding *known = knownEntry(finding, route);
        if (known)
            m_matched.insert(known);
        (known ? m_known : m_unknown) << line;
    }

    void savePicture(const QString &name)
    {
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/inspection");
        QDir().mkpath(dir);
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        file = QStringLiteral("%1/%2_%3_%4.png").arg(dir, file.mid(file.startsWith(u'_') ? 1 : 0), QString::fromLatin1(m_lang.code)).arg(m_size.width());
        // Pictures for review only: a light compression writes them faster than the default,
        // for somewhat larger files.
        constexpr int kInspectionPictureQuality = 85;
        EXPECT_TRUE(ScreenInspection::shownPicture(window.get()).save(file, "PNG", kInspectionPictureQuality)) << file.toStdString();
    }

    // The set-up's steps lie under one route: each is a screen of its own.
    void inspectOnboardingSteps()
    {
        app->router().go(Paths::of(Paths::kOnboarding));
        settle();
        auto *page = qobject_cast<OnboardingPage *>(app->router().currentPage());
        if (!page)
            page = app->router().currentPage()->findChild<OnboardingPage *>();
        ASSERT_TRUE(page) << "the set-up did not open";
        for (int step = 0; step <= page->lastIndex(); ++step) {
            ASSERT_EQ(page->index(), step);
            inspectHere(Paths::of(Paths::kOnboarding), QStringLiteral("onboarding step %1").arg(step));
            checkStepActionReachable(page);
            if (step == page->lastIndex())
                break;
            page->skipButton()->click();
            settle();
        }
        app->router().go(Paths::of(Paths::kHome));
        settle();
    }

    // The step's primary button shows whole on arrival or not at all (half of it above the
    // bottom bar draws a click that reaches the bar), and scrolled to, it shows whole and takes
    // the click.
    void checkStepActionReachable(OnboardingPage *page)
    {
        QWidget *box = page->findChild<QWidget *>(QStringLiteral("stepActionBox"));
        auto *area = page->findChild<QScrollArea *>(QStringLiteral("stepScroll"));
        if (!box || !area || !box->isVisible())
            return;
        const auto whole = [&] { return QRect(box->mapTo(window.get(), QPoint()), box->size()); };
        const QRect viewport(area->viewport()->mapTo(window.get(), QPoint()), area->viewport()->size());
        const bool scrolls = area->isAncestorOf(box);
        const QRect seen = scrolls ? whole() & viewport : whole() & window->rect();
        if (!seen.isEmpty() && seen != whole())
            record(Paths::of(Paths::kOnboarding),
                   {'c', ScreenInspection::pathOf(box, window.get()), QString(),
                    QStringLiteral("the step's button shows only y %1..%2 of %3..%4 on arrival")
                        .arg(seen.top()).arg(seen.bottom()).arg(whole().top()).arg(whole().bottom())});
        if (scrolls) {
            area->ensureWidgetVisible(box, 0, 0);
            settle();
        }
        const QRect shown = whole();
        QWidget *hit = window->childAt(shown.center());
        if ((scrolls && !viewport.contains(shown)) || !window->rect().contains(shown) || !hit
            || !(hit == box || box->isAncestorOf(hit)))
            record(Paths::of(Paths::kOnboarding),
                   {'c', ScreenInspection::pathOf(box, window.get()), QString(),
                    QStringLiteral("the step's button at y %1..%2 cannot be brought whole into the step's view (y %3..%4); a click "
                                   "on its middle reaches %5")
                        .arg(shown.top()).arg(shown.bottom()).arg(viewport.top()).arg(viewport.bottom())
                        .arg(hit ? ScreenInspection::pathOf(hit, window.get()) : QStringLiteral("nothing"))});
        area->verticalScrollBar()->setValue(0);
        settle();
    }

    void checkRepaint(const QString &from, const QString &to)
    {
        QImage before, after;
        const int stale = ScreenInspection::stalePixels(window.get(), &before, &after);
        if (stale <= 16)
            return;
        const QString line = QStringLiteral("check f | %1 | window | \"\" | %2 -> %3 left %4 pixels unpainted")
                                 .arg(tag(to), from, to)
                                 .arg(stale);
        m_unknown << line;
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/inspection/stale");
        QDir().mkpath(dir);
        QString name = from + u'_' + to;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        before.save(QStringLiteral("%1/%2_%3_%4_shown.png").arg(dir, name, QString::fromLatin1(m_lang.code)).arg(m_size.width()));
        after.save(QStringLiteral("%1/%2_%3_%4_fresh.png").arg(dir, name, QString::fromLatin1(m_lang.code)).arg(m_size.width()));
    }

    // From every settings page to every section, and from the till to every section and back.
    void inspectRepaints(const QStringList &patterns)
    {
        AppRouter &router = app->router();
        QStringList settingsPages;
        for (const QString &pattern : patterns)
            if (Paths::isUnder(pattern, Paths::kSettings))
                settingsPages << pattern;
        const int sections = router.sections()->sectionCount();
        const QString pos = Paths::of(Paths::kPos);
        for (const QString &start : settingsPages + QStringList{pos}) {
            for (int section = 0; section < sections; ++section) {
                // Back at the till from the last round: it stands there already.
                if (location() != start) {
                    router.go(start);
                    settle();
                }
                if (router.sectionIndexOf(start) == section)
                    continue;
                router.goSection(section);
                settle();
                checkRepaint(start, location());
                if (start == pos) {
                    router.goSection(router.sectionIndexOf(pos));
                    settle();
                    checkRepaint(QStringLiteral("back"), pos);
                }
            }
        }
    }

    void report()
    {
        std::cout << "screen inspection " << m_lang.code << ": " << m_known.size() << " known findings, "
                  << m_unknown.size() << " new\n";
        for (const QString &line : m_known)
            std::cout << "  known: " << line.toStdString() << '\n';
        for (const QString &line : m_skipped)
            std::cout << "  redirected: " << line.toStdString() << '\n';
        for (const QString &line : m_toasted)
            std::cout << "  toast shown: " << line.toStdString() << '\n';
        // An entry no screen matched in this language: its defect may be mended (or belong to
        // another language).
        for (const KnownFinding &known : kKnownFindings)
            if (!m_matched.contains(&known))
                std::cout << "  not seen: check " << known.check << " " << known.route << " " << known.path << '\n';
        for (const QString &line : m_unknown)
            ADD_FAILURE() << line.toStdString();
    }

    // Declared first of the members the pages use: it outlives every widget made under it.
    MotionClock motions;
    ScreenInspection::TextTables m_texts;
    Language m_lang{};
    QSize m_size;
    QStringList m_known;
    QStringList m_unknown;
    QStringList m_skipped;
    QStringList m_toasted;
    QSet<const KnownFinding *> m_matched;
};

TEST_F(ScreenInspectionTest, English)
{
    inspectAll({"en", TestUi::english(), AppLocalizations::Language::English});
}

TEST_F(ScreenInspectionTest, EgyptianArabic)
{
    inspectAll({"ar", TestUi::egyptian(), AppLocalizations::Language::EgyptianArabic});
}

TEST_F(ScreenInspectionTest, StandardArabic)
{
    inspectAll({"ar_SA", TestUi::standardArabic(), AppLocalizations::Language::StandardArabic});
}

} // namespace
