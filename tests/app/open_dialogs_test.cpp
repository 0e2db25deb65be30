#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/errors/uncaught.h"
#include "core/l10n/locale_cubit.h"
#include "core/platform/file_selector.h"
#include "core/platform/printing.h"
#include "core/services/app_services.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_cubit.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/segmented_choice.h"
#include "features/pos/data/cart_cubit.h"
#include "features/pos/ui/cart_list.h"
#include "features/pos/ui/pos_page.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/session_fixture.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::await;

// How the screen under an open dialog goes away.
enum class Ending {
    screenDropped,   // the user is sent to another screen: the shell and its pages go
    sessionExpired,  // a request is answered 401 while the dialog is up
};

struct OpenCase
{
    const char *name;
    const char *path;
    // Presses the page's own action that opens the dialog or sheet.
    std::function<void(QWidget *page)> open;
};

void pressNamed(QWidget *page, const char *name)
{
    auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

// A line in the till's cart, then a tap on its row.
void openLineEditor(QWidget *page)
{
    auto *view = page->findChild<PosView *>();
    ASSERT_TRUE(view);
    view->cart().add(Product(json::object{{"id", 9001}, {"name", "Shirt"}, {"sell_price", 100}, {"track_stock", false}}), 2);
    TestUi::settle();
    const QList<QWidget *> rows = view->cartList()->rows();
    ASSERT_FALSE(rows.isEmpty());
    QWidget *row = rows.first();
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isVisible() && !row->size().isEmpty(); }, 5000))
        << "visible " << row->isVisible() << ", " << row->width() << "x" << row->height();
    QTest::mouseClick(row, Qt::LeftButton);
}

void openQuickQuantity(QWidget *page)
{
    auto *view = page->findChild<PosView *>();
    ASSERT_TRUE(view);
    view->cart().add(Product(json::object{{"id", 9001}, {"name", "Shirt"}, {"sell_price", 100}, {"track_stock", false}}), 2);
    TestUi::settle();
    QTest::keyClick(view, Qt::Key_F3);
}

class OpenDialogs : public AppRootTest
{
protected:
    void SetUp() override
    {
        AppRootTest::SetUp();
        window = TestUi::window(TestUi::english(), {1280, 800});
        new QVBoxLayout(window.get());
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
    }

    OverlayRoute *openRoute() const
    {
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    qsizetype writes() const
    {
        qsizetype count = 0;
        for (const FakeApi::Request &request : server->requests())
            count += request.method != QLatin1String("GET");
        return count;
    }

    // Every control a user could still reach in the route: buttons, segments, fields (Enter).
    void pressEverything(const QList<QPointer<QWidget>> &controls)
    {
        for (const QPointer<QWidget> &control : controls) {
            if (!control)
                continue;
            if (auto *button = qobject_cast<QAbstractButton *>(control.data())) {
                button->click();
            } else if (auto *choice = qobject_cast<SegmentedChoice *>(control.data())) {
                for (int i = 0; choice && i < choice->segments().size(); ++i)
                    QTest::mouseClick(choice, Qt::LeftButton, Qt::NoModifier, choice->segmentRect(i).center());
            } else if (auto *edit = qobject_cast<QLineEdit *>(control.data())) {
                QTest::keyClick(edit, Qt::Key_Return);
            }
            TestUi::settle();
        }
    }

    // Signs the owner in on a new run of the app, goes to the case's screen and opens its
    // dialog; `page` is the screen.
    void open(const OpenCase &c)
    {
        runSignedIn();
        ASSERT_FALSE(HasFatalFailure());
        app->router().go(QString::fromLatin1(c.path));
        ASSERT_TRUE(reaches(c.path));
        TestUi::settle();
        page = app->router().currentPage();
        ASSERT_TRUE(page);
        c.open(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return openRoute() != nullptr; }, 5000)) << "the dialog opens";
        route = openRoute();
    }

    void check(const OpenCase &c, Ending ending)
    {
        open(c);
        if (HasFatalFailure())
            return;
        QList<QPointer<QWidget>> controls;
        for (QWidget *child : route->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(child) || qobject_cast<SegmentedChoice *>(child)
                || qobject_cast<QLineEdit *>(child))
                controls << child;
        ASSERT_FALSE(controls.isEmpty());

        if (ending == Ending::screenDropped) {
            app->router().go(QStringLiteral("/no-such-screen"));
        } else {
            server->inject("GET", "/bootstrap", FakeApi::Fault::answer(401, R"({"ok":false,"message":"Unauthenticated."})"));
            EXPECT_THROW(await(services->api->get("/bootstrap")), std::exception);
            EXPECT_TRUE(reaches("/login"));
        }
        TestUi::settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page; }, 5000)) << "the screen went";
        EXPECT_EQ(openRoute(), nullptr) << "no dialog outlives its screen";
        EXPECT_TRUE(!route || !route->isOpen());

        const qsizetype before = writes();
        pressEverything(controls);
        EXPECT_EQ(writes(), before) << "nothing is sent";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !route; }, 5000)) << "the route goes after its closing motion";
        server->clearFaults();
    }

    QPointer<QWidget> page;
    QPointer<OverlayRoute> route;
};

const OpenCase kOpenCases[] = {
    {"till line editor", "/pos", openLineEditor},
    {"till quick quantity", "/pos", openQuickQuantity},
    {"till cashier switch", "/pos", [](QWidget *page) { pressNamed(page, "switchCashier"); }},
    {"new contact", "/contacts", [](QWidget *page) { pressNamed(page, "addContact"); }},
    {"new expense", "/finance", [](QWidget *page) { pressNamed(page, "newExpense"); }},
    {"cash transfer", "/finance", [](QWidget *page) { pressNamed(page, "transfer"); }},
    {"new branch", "/settings/branches", [](QWidget *page) { pressNamed(page, "newBranch"); }},
};

// The two crashes found by hand, kept as cases of their own: the till's line editor saved
// after a 401, and the contact form's "Supplier" pressed after its screen went.
TEST_F(OpenDialogs, TillLineEditorSavedAfterASessionExpiry)
{
    check(kOpenCases[0], Ending::sessionExpired);
}

TEST_F(OpenDialogs, ContactFormAfterItsScreenWent)
{
    check(kOpenCases[3], Ending::screenDropped);
}

TEST_F(OpenDialogs, NoneOutlivesItsScreenOrTheSession)
{
    for (const OpenCase &c : kOpenCases) {
        for (const Ending ending : {Ending::screenDropped, Ending::sessionExpired}) {
            SCOPED_TRACE(std::string(c.name) + (ending == Ending::screenDropped ? ", screen dropped" : ", session expired"));
            check(c, ending);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace

namespace {

TEST_F(OpenDialogs, AnotherCashierClosesThemAndAnotherBranchDoesNot)
{
    open(kOpenCases[3]);
    ASSERT_FALSE(HasFatalFailure());
    await(app->sessionCubit().switchBranch(2));
    TestUi::settle();
    EXPECT_TRUE(route && route->isOpen()) << "the same hands keep their dialog";
    await(app->sessionCubit().switchUser(SeedUsers::cashierId, SeedUsers::cashierPin));
    EXPECT_TRUE(!route || !route->isOpen()) << "another cashier's till shows nothing left open by the owner";
    EXPECT_EQ(openRoute(), nullptr);
}

} // namespace

namespace {

// How a system dialog met the end of the session that opened it.
enum class Answer {
    beforeTheEnd, // answered while the session stood: it prints or saves
    closedByTheEnd, // a dialog of the toolkit: the program closes it with the session
    afterTheEnd,  // one the system draws itself cannot be closed; the person answers it later
};

// The system's print and save dialogs as the platform runs them: a real dialog over the active
// window, in a loop of its own under which the program goes on. `during` runs inside that loop.
struct SystemDialogScript
{
    Answer answer = Answer::beforeTheEnd;
    std::function<void(QDialog *)> during;
    int opened = 0;
    int answered = 0;
    // What the printing plug-in printed after its dialog.
    QStringList printed;

    bool run()
    {
        ++opened;
        std::unique_ptr<QDialog> dialog = answer == Answer::afterTheEnd ? std::make_unique<DrawnBySystem>(QApplication::activeWindow())
                                                                        : std::make_unique<QDialog>(QApplication::activeWindow());
        QTimer::singleShot(0, dialog.get(), [this, shown = dialog.get()] { during(shown); });
        const bool accepted = dialog->exec() == QDialog::Accepted;
        ++answered;
        return accepted;
    }

private:
    // A dialog the system draws outside the toolkit: the program cannot close it, only the
    // person can answer it.
    struct DrawnBySystem final : QDialog
    {
        using QDialog::QDialog;
        void reject() override {}
    };
};

class DialogPrinting final : public Printing
{
public:
    explicit DialogPrinting(SystemDialogScript &script) : m_script(script) {}

    QCoro::Task<QList<SystemPrinter>> printers() override
    {
        // One printer and no default: the document goes through the dialog.
        co_return QList<SystemPrinter>{{QStringLiteral("Office"), false}};
    }
    QCoro::Task<void> showPrintDialog(QByteArray, QString jobName, StillWanted stillWanted) override
    {
        // As the printers module does with what its dialog answers.
        if (m_script.run() && (!stillWanted || stillWanted()))
            m_script.printed << jobName;
        co_return;
    }
    QCoro::Task<void> printPdf(QString printerName, QByteArray, QString jobName) override
    {
        m_script.printed << printerName + QStringLiteral(": ") + jobName;
        co_return;
    }

private:
    SystemDialogScript &m_script;
};

class DialogFiles final : public FileSelector
{
public:
    DialogFiles(SystemDialogScript &script, QString path) : m_script(script), m_path(std::move(path)) {}

    QCoro::Task<std::optional<QString>> openFile(Request) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(Request) override
    {
        if (m_script.run())
            co_return QString(m_path); // a copy: this QCoro moves a returned member out
        co_return std::nullopt;
    }

private:
    SystemDialogScript &m_script;
    QString m_path;
};

// A report screen of a signed-in owner whose print and save go through system dialogs.
class SystemDialogs : public AppRootTest
{
protected:
    void configure(AppServices::Options &options) override
    {
        ASSERT_TRUE(data.isValid());
        options.fileSelector = std::make_shared<DialogFiles>(script, saved());
        PrinterService::Transports transports = PrinterService::platformTransports();
        transports.printing = std::make_shared<DialogPrinting>(script);
        transports.documentsFolder = data.filePath(QStringLiteral("Documents"));
        options.printerTransports = transports;
    }

    void SetUp() override
    {
        AppRootTest::SetUp();
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), "en");
        window = TestUi::window(TestUi::english(), {1280, 800});
        new QVBoxLayout(window.get());
    }

    QString saved() const { return data.filePath(QStringLiteral("stock.xlsx")); }

    // Signs in on a new run of the app and stands on the stock value report, the sign-in's sync
    // over.
    void openReport()
    {
        runSignedIn();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app->syncCubit().state().syncing; }, 5000));
        app->router().go(QStringLiteral("/reports/stock_value"));
        ASSERT_TRUE(reaches("/reports/stock_value"));
        TestUi::settle();
        page = app->router().currentPage();
        ASSERT_TRUE(page);
        auto *exporting = page->findChild<QAbstractButton *>(QStringLiteral("reportExport"));
        ASSERT_TRUE(exporting);
        ASSERT_TRUE(QTest::qWaitFor([exporting] { return exporting->isEnabled(); }, 5000)) << "the report has rows";
    }

    // The session ends under the dialog: a sync is answered 401.
    void endTheSession()
    {
        server->inject("GET", "/sync/pull", FakeApi::Fault::answer(401, R"({"ok":false,"message":"Unauthenticated."})"));
        Uncaught::detach(app->syncCubit().syncNow());
        EXPECT_TRUE(reaches("/login"));
        TestUi::settle();
    }

    QTemporaryDir data;
    SystemDialogScript script;
    QPointer<QWidget> page;
};

// Reports -> Print and Export with the session ending (a 401 at a sync) while the system's
// dialog stands: the dialog closes with the session, or whatever it answers afterwards is
// dropped. No job reaches a printer and no workbook is written for a session that has ended;
// answered before the end, both are.
TEST_F(SystemDialogs, NothingIsPrintedOrSavedForASessionThatEndedUnderTheDialog)
{
    for (const char *action : {"reportPrint", "reportExport"}) {
        for (const Answer answer : {Answer::beforeTheEnd, Answer::closedByTheEnd, Answer::afterTheEnd}) {
            SCOPED_TRACE(std::string(action) + (answer == Answer::beforeTheEnd     ? ", answered before the end"
                                                : answer == Answer::closedByTheEnd ? ", closed by the end"
                                                                                    : ", answered after the end"));
            server->clearFaults();
            QFile::remove(saved());
            script = SystemDialogScript{};
            script.answer = answer;
            bool stood = false;
            script.during = [&](QDialog *dialog) {
                if (answer == Answer::beforeTheEnd) {
                    dialog->accept();
                    return;
                }
                endTheSession();
                stood = dialog->isVisible();
                // The person presses Print or Save on a dialog still standing over the sign-in.
                if (stood)
                    dialog->accept();
            };
            openReport();
            ASSERT_FALSE(HasFatalFailure());
            page->findChild<QAbstractButton *>(QString::fromLatin1(action))->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return script.answered == 1; }, 8000)) << "the dialog was shown and left";
            TestUi::settle();

            const bool print = QByteArrayView(action) == "reportPrint";
            if (answer == Answer::beforeTheEnd) {
                EXPECT_EQ(script.printed.size(), print ? 1 : 0);
                EXPECT_EQ(QFile::exists(saved()), !print);
                continue;
            }
            EXPECT_EQ(stood, answer == Answer::afterTheEnd) << "a dialog of the toolkit closes with the session";
            EXPECT_TRUE(script.printed.isEmpty()) << script.printed.join(u'|').toStdString();
            EXPECT_FALSE(QFile::exists(saved()));
            EXPECT_EQ(location(), "/login");
        }
    }
}

} // namespace
