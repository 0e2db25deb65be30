// Every screen the router knows, as the owner sees it over the demo data, in each of the three
// languages at the smallest supported window and a large one: checked widget by widget
// (support/screen_inspection.h) and saved under build/screenshots/inspection for review.
// Each language is one signed-in program that walks every route at both sizes.
#include "app/router/app_router.h"
#include "app/router/feature_routes.h"
#include "app/router/section_stack.h"
#include "app/shell/app_shell.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/routing/paths.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/onboarding/ui/onboarding_page.h"
#include "features/reports/data/report_catalog.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/screen_inspection.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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
    {'a', "/invoices*", "*InvoicesPage*", "the invoices section reads English under Arabic: headers, filters, statuses"},
    {'a', "/invoices/find", "*FindInvoicePage*", "the invoice finder reads English under Arabic"},
    {'a', "/invoices/:id", "*InvoiceDetailsPage*", "the invoice page's title reads English under Arabic"},
    {'a', "/contacts/:id", "*ContactProfilePage*DeskTopBar*", "the contact page's title reads English under Arabic"},
    {'a', "*", "*ReceiptDesigner*SwitchRow*", "the receipt designer shows a standard-Arabic wording in Egyptian Arabic"},
    {'a', "/onboarding", "*CatalogStep*ChoiceChip", "demo data: the category \"Services\" shares its name with a catalogue text"},
    {'a', "/products/lookups", "*LookupList*ElidedLabel", "demo data: the category \"Services\" shares its name with a catalogue text"},
    {'a', "/hr", "*EmployeesTable*ElidedLabel", "demo data: the role \"Cashier\" shares its name with a catalogue text"},
    // Cut texts.
    {'b', "*", "*PaymentMethodsEditor*SegmentedChoice#reference", "the payment methods' reference segments are cut"},
    {'b', "/settings", "*DeskTile*ElidedLabel", "a settings tile's description is cut without the whole text on hover"},
    {'b', "/hr", "*EmployeesTable*DeskTableView/ElidedLabel", "the employees table's column header is cut without the whole text on hover"},
    {'b', "/inventory", "*InventoryPage*DeskTopBar/ElidedLabel", "the stock page's subtitle is cut without the whole text on hover"},
    // Widgets placed over others.
    {'c', "*", "*DeskTopBar/*", "a toast stands over the page's top bar (back arrow, title, actions): toasts stack at the top-left corner"},
    {'c', "/onboarding", "*ReceiptDesigner*receiptDesignerSettings*", "the receipt designer's fixed-height settings column cuts its last rows"},
    // Scroll areas.
    {'d', "*", "*ReceiptDesigner*", "the receipt designer is a fixed-height row whose settings and preview scroll on their own, inside the page"},
    {'d', "/home", "*TopLists*QScrollArea", "Home's top lists scroll inside their cards, inside the page"},
    {'d', "/products*", "*ProductFormPage*PageScaffold/QScrollArea/QWidget/QScrollBar", "the product form's scroll bar stands beside its column"},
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

bool isKnown(const Finding &finding, const QString &route)
{
    for (const KnownFinding &known : kKnownFindings)
        if (known.check == finding.check && wildcardMatch(known.route, route) && wildcardMatch(known.path, finding.path))
            return true;
    return false;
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
            inspectOnboardingSteps();
            inspectRepaints(patterns);
        }
        report();
    }

private:
    // Until the demo server has answered everything the screen asked for and every motion
    // has ended.
    void settle()
    {
        qsizetype requests = -1;
        int quiet = 0;
        for (int round = 0; round < 200 && quiet < 2; ++round) {
            TestUi::settle();
            motions.advance(400);
            const qsizetype now = server->requests().size();
            quiet = now == requests ? quiet + 1 : 0;
            if (now != requests)
                QTest::qWait(1);
            requests = now;
        }
        TestUi::settle();
    }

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
    }

    void inspectHere(const QString &route, const QString &shotName)
    {
        QWidget *root = window.get();
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        if (!open.isEmpty())
            root = open.last();
        for (const Finding &finding : ScreenInspection::inspect(window.get(), root, app->router().currentPage(), m_texts, m_lang.language))
            record(route, finding);
        savePicture(shotName);
    }

    void record(const QString &route, const Finding &finding)
    {
        const QString line = QStringLiteral("check %1 | %2 | %3 | \"%4\" | %5")
                                 .arg(QChar::fromLatin1(finding.check), tag(route), finding.path, finding.text, finding.detail);
        (isKnown(finding, route) ? m_known : m_unknown) << line;
    }

    void savePicture(const QString &name)
    {
        const QString dir = QStringLiteral(TAVLINO_BINARY_DIR "/screenshots/inspection");
        QDir().mkpath(dir);
        QString file = name;
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        file = QStringLiteral("%1/%2_%3_%4.png").arg(dir, file.mid(file.startsWith(u'_') ? 1 : 0), QString::fromLatin1(m_lang.code)).arg(m_size.width());
        EXPECT_TRUE(ScreenInspection::shownPicture(window.get()).save(file)) << file.toStdString();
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

    // Scrolled as far as it goes, the step's primary button shows whole and takes the click.
    void checkStepActionReachable(OnboardingPage *page)
    {
        QWidget *box = page->findChild<QWidget *>(QStringLiteral("stepActionBox"));
        auto *area = page->findChild<QScrollArea *>(QStringLiteral("stepScroll"));
        if (!box || !area || !box->isVisible())
            return;
        area->ensureWidgetVisible(box, 0, 0);
        settle();
        const QRect whole(box->mapTo(window.get(), QPoint()), box->size());
        const QRect viewport(area->viewport()->mapTo(window.get(), QPoint()), area->viewport()->size());
        QWidget *hit = window->childAt(whole.center());
        if (!viewport.contains(whole) || !hit || !(hit == box || box->isAncestorOf(hit)))
            record(Paths::of(Paths::kOnboarding),
                   {'c', ScreenInspection::pathOf(box, window.get()), QString(),
                    QStringLiteral("the step's button at y %1..%2 cannot be brought whole into the step's view (y %3..%4); a click "
                                   "on its middle reaches %5")
                        .arg(whole.top()).arg(whole.bottom()).arg(viewport.top()).arg(viewport.bottom())
                        .arg(hit ? ScreenInspection::pathOf(hit, window.get()) : QStringLiteral("nothing"))});
        area->verticalScrollBar()->setValue(0);
        settle();
    }

    void checkRepaint(const QString &from, const QString &to)
    {
        // Charts grow their bars on a timer of their own, not on the motion clock: let them end.
        constexpr int kInspectionChartSettleMs = 300;
        for (QChartView *chart : window->findChildren<QChartView *>())
            if (chart->isVisible()) {
                QTest::qWait(kInspectionChartSettleMs);
                TestUi::settle();
                break;
            }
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
                router.go(start);
                settle();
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
