/*
 * Builds the whole program in a test window over the fake service, signs the owner in and offers
 * helpers to open pages and read the server's state. `start` must run first, since the other page
 * helpers use the `app` it creates. `open` then pushes a page and records its closing in `closed`
 * and `closedWith`, which tests poll while the event loop runs.
 */
#pragma once

#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/l10n/locale_cubit.h"
#include "core/storage/local_db.h"
#include "core/widgets/navigation.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "invoice_routes.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/session_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <optional>

// The signed-in program over the fake service holding the demo's invoices.
class InvoicesUiTest : public AppRootTest
{
protected:
    // Signs the owner in; `without` takes permissions off the owner's role first.
    void start(const QStringList &without = {}, QSize size = {1280, 860}, const QLocale &locale = TestUi::english())
    {
        // Seeds only an empty server, so invoices that a test prepared before `start` are kept.
        if (FakeApi::InvoiceControl::invoices(server->state()).empty())
            FakeApi::InvoiceControl::seedSamples(server->state());
        if (!without.isEmpty()) {
            // The first role is the owner's. It is trimmed before the login below, so the session
            // begins with the reduced rights.
            json::object &role = server->state().table("roles")[0].as_object();
            json::array kept;
            for (const json::value &key : role.at("permissions").as_array())
                if (!without.contains(Json::text(key)))
                    kept.push_back(key);
            role["permissions"] = kept;
        }
        // The language is stored before the program is created. Any locale other than English is
        // stored as Arabic.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey),
                              locale.language() == QLocale::English ? "en" : "ar");
        window = TestUi::window(locale, size);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get(), ShellFactory());
        window->layout()->addWidget(app);
        window->show();
        TestSupport::await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
        // A failed assertion leaves only `start`; the calling test carries on.
        ASSERT_TRUE(reaches("/home"));
        TestUi::settle();
    }

    // The demo invoice with this number as the server holds it now.
    json::object invoice(const QString &number) const
    {
        for (const json::value &row : FakeApi::InvoiceControl::invoices(server->state()))
            if (Json::text(row.as_object(), "number") == number)
                return row.as_object();
        ADD_FAILURE() << number.toStdString();
        return {};
    }
    qint64 idOf(const QString &number) const { return Json::integer(invoice(number), "id"); }

    // Pushes `path` over the invoices list; `closedWith` gets what the page closes with.
    template<typename Page>
    Page *open(const QString &path)
    {
        app->router().go(QStringLiteral("/invoices"));
        QWidget *list = app->router().currentPage();
        closed = false;
        closedWith.reset();
        // The lambda captures nothing and gets all it needs as parameters, which live in the
        // coroutine's frame. The lambda object itself is gone after this statement, while the
        // coroutine still waits for the page to close. `closedWith` is set before `closed`, so a
        // test that sees `closed` can read the result.
        [](QWidget *from, QString at, InvoicesUiTest *test) -> QCoro::Task<> {
            test->closedWith = co_await Nav::pushFor<bool>(from, at);
            test->closed = true;
        }(list, path, this);
        TestUi::settle();
        Page *page = qobject_cast<Page *>(app->router().currentPage());
        // The router's page may only wrap the wanted one, so its children are searched next. Null
        // is still possible, and callers must assert it.
        if (!page && app->router().currentPage())
            page = app->router().currentPage()->findChild<Page *>();
        EXPECT_TRUE(page) << path.toStdString();
        return page;
    }

    static QString toastShown()
    {
        const QList<ToastCard *> cards = Toaster::shown();
        return cards.isEmpty() ? QString() : cards.last()->message();
    }

    qsizetype returnsAtServer() const
    {
        qsizetype count = 0;
        // Counts sale and purchase returns alike, by the ending of their type.
        for (const json::value &row : FakeApi::InvoiceControl::invoices(server->state()))
            if (Json::text(row.as_object(), "type").endsWith(QLatin1String("_return")))
                ++count;
        return count;
    }

    bool closed = false;
    // Empty both while the page is open and when it closes without a result; `closed` tells the
    // two apart.
    std::optional<bool> closedWith;
};
