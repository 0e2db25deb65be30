#pragma once

#include "core/l10n/locale_cubit.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/session_fixture.h"
#include "support/toasts.h"
#include "support/widget_helpers.h"

#include <QVBoxLayout>

#include <memory>

// The guest screens in a window of the application's screen tree: a session holder over the
// fake service, the language holder over the same device, and the window following the
// applied language as the application does.
class AuthScreensTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        TestSupport::await(cubit->restore());
        locale = std::make_unique<LocaleCubit>(*db, *client);
        TestSupport::await(locale->load());
        window = TestUi::window(locale->state(), {1280, 800});
        new AppScope(window.get(), nullptr, cubit.get(), nullptr, locale.get());
        QObject::connect(locale.get(), &CubitBase::changed, window.get(),
                         [this] { applyLanguage(window.get(), locale->state()); });
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        server->clearRequests();
    }

    void TearDown() override
    {
        window.reset();
        TestUi::settle();
        locale.reset();
        SessionTest::TearDown();
    }

    template<typename Page>
    Page *place(Page *page)
    {
        layout->addWidget(page);
        page->show();
        TestUi::settle();
        return page;
    }

    // The last body sent to `path`.
    json::object lastBody(const QString &path) const
    {
        const QList<FakeApi::Request> sent = server->requestsTo(QStringLiteral("POST"), path);
        if (sent.isEmpty() || !sent.last().json || !sent.last().json->is_object())
            return {};
        return sent.last().json->as_object();
    }

    int sentTo(const QString &path) const { return int(server->requestsTo(QStringLiteral("POST"), path).size()); }

    static QStringList toasts(ToastKind kind) { return TestToasts::ofKind(kind); }

    std::unique_ptr<LocaleCubit> locale;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
};
