/*
 * Drives the set-up wizard inside the whole application, from signing in to the home page, and
 * judges it by the step on show, the form parts posted to /settings and the toasts. start() has to
 * run first: it builds the window and the application the other helpers use, and clears the
 * request log so that counts begin at zero. A plain button goes through press(), one that asks a
 * question through pressAndAnswer(). page() and step() search anew at each call, because moving
 * through the wizard replaces the step's widget. Faults injected into the fake service show what a
 * refused save leaves in place.
 */
#include "app/router/app_router.h"
#include "app/tavlino_app.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/locale_cubit.h"
#include "core/printing/label_settings.h"
#include "core/printing/printer_service.h"
#include "core/storage/local_db.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/layers.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "features/onboarding/ui/onboarding_page.h"
#include "features/onboarding/ui/payments_step.h"
#include "features/onboarding/ui/store_step.h"
#include "features/onboarding/ui/type_step.h"
#include "features/settings/ui/store/payment_methods_editor.h"
#include "support/app_root_fixture.h"
#include "support/await_task.h"
#include "support/motion_clock.h"
#include "support/session_fixture.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using FakeApi::Fault;
using FakeApi::Response;
using TestSupport::await;

namespace {

// The wizard in the real program over the fake service: a newcomer who has just registered, or
// the demo owner opening it again.
class OnboardingWizardTest : public AppRootTest
{
protected:
    // Ends with the wizard open and an empty request log. The ASSERTs leave only this function,
    // not the test, so each test checks page() or step() before it uses the result.
    void start(bool newcomer, const char *lang = "en")
    {
        // Stored before the application is built, so that it starts in this language.
        services->db->setMeta(QString::fromLatin1(LocaleCubit::kLocaleKey), json::value(lang));
        window = TestUi::window(QLatin1String(lang) == QLatin1String("en") ? TestUi::english() : TestUi::egyptian(),
                                {1280, 860});
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app = new TavlinoApp(*services, connectivity, window.get());
        window->layout()->addWidget(app);
        window->show();
        if (newcomer) {
            // Registering leads to the wizard without a further step; the type given here is the
            // one the type step must offer first.
            await(app->sessionCubit().register_(json::object{{"store_name", "Corner"},
                                                             {"name", "Hany"},
                                                             {"phone", "01001234567"},
                                                             {"email", "hany@example.com"},
                                                             {"password", "secret123"},
                                                             {"business_type", "retail"}}));
            ASSERT_TRUE(reaches("/onboarding"));
        } else {
            // The demo owner has finished the set-up and lands on the home page, so the wizard has
            // to be opened by its route.
            await(app->sessionCubit().login(SeedUsers::ownerEmail, SeedUsers::ownerPassword));
            ASSERT_TRUE(reaches("/home"));
            app->router().go(QStringLiteral("/onboarding"));
            ASSERT_TRUE(reaches("/onboarding"));
        }
        TestUi::settle();
        // Drops the requests of signing in and loading, so settingsPosts() counts only what a test
        // causes.
        server->clearRequests();
    }

    // The router's current page is either the wizard itself or a widget that holds it; on another
    // page this gives null.
    OnboardingPage *page() const
    {
        QWidget *current = app->router().currentPage();
        auto *found = qobject_cast<OnboardingPage *>(current);
        return found ? found : (current ? current->findChild<OnboardingPage *>() : nullptr);
    }

    // Null without a wizard and also when another kind of step is on show, so it doubles as the
    // check of which step this is.
    template<typename Step>
    Step *step() const
    {
        return page() ? qobject_cast<Step *>(page()->step()) : nullptr;
    }

    void press(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        // A press may rebuild the step and take the button with it.
        QPointer<AsyncButton> async = qobject_cast<AsyncButton *>(button);
        QTest::mouseClick(button, Qt::LeftButton);
        TestUi::settle();
        // A plain button, such as a type card, has nothing to wait for. For the others the wait
        // ends when the button is free again or is gone with its step.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !async || !async->isBusy(); }, 10000));
        TestUi::settle();
    }

    // Answers the question on top of the window.
    void answer(bool yes)
    {
        // Lets the question finish opening before a button in it is clicked.
        motion.advance(300);
        TestUi::settle();
        // The last one opened is on top.
        const QList<OverlayRoute *> open = Layers::openOn(window.get());
        ASSERT_FALSE(open.isEmpty());
        // The buttons are found by their English text, so this works only in a wizard started in
        // English.
        const QString label = yes ? QStringLiteral("Confirm") : QStringLiteral("Cancel");
        for (QPushButton *button : open.last()->findChildren<QPushButton *>())
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                motion.advance(300);
                TestUi::settle();
                // Leaves at once: the click may have closed the question, and the remaining
                // buttons of the list with it.
                return;
            }
        FAIL() << "no button " << label.toStdString();
    }

    // Presses a step's own button that asks first, and says yes or no.
    void pressAndAnswer(QPointer<AsyncButton> button, bool yes)
    {
        // Not through press(), which returns only when the button is free: the answer has to come
        // before that wait.
        QTest::mouseClick(button, Qt::LeftButton);
        answer(yes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !button || !button->isBusy(); }, 10000));
        TestUi::settle();
    }

    // Refused posts are counted too, so a failed save and its retry make two.
    QList<FakeApi::Request> settingsPosts() const
    {
        return server->requestsTo(QStringLiteral("POST"), QStringLiteral("/settings"));
    }

    static QString part(const FakeApi::Request &request, const QString &name)
    {
        const FakeApi::FormPart *found = request.part(name);
        return found ? QString::fromUtf8(found->data) : QStringLiteral("<none>");
    }

    // Cards on their way out count as well, so a message is still found after the step has moved
    // on.
    static QStringList toasts(ToastKind kind)
    {
        QStringList out;
        for (ToastCard *card : Toaster::shown())
            if (card->kind() == kind)
                out << card->message();
        return out;
    }

    // False also without a session and when the flag is missing or not a boolean, so only a clear
    // true means that the set-up is still to do.
    bool needsOnboarding() const
    {
        const std::optional<Session> session = app->sessionCubit().session();
        const json::value *flag = session ? session->data().if_contains("needs_onboarding") : nullptr;
        return flag && flag->is_bool() && flag->as_bool();
    }

    MotionClock motion;
};

TEST_F(OnboardingWizardTest, ANewcomerChoosesTheTypeAndWalksToHome)
{
    start(true);
    OnboardingPage *wizard = page();
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->asksType());
    EXPECT_EQ(wizard->lastIndex(), 6);
    TypeStep *type = step<TypeStep>();
    ASSERT_TRUE(type);
    EXPECT_FALSE(wizard->backButton()->isVisibleTo(wizard));
    EXPECT_FALSE(wizard->skipButton()->isVisibleTo(wizard)) << "the type step has no way round it";
    // The type given when registering.
    EXPECT_EQ(type->key(), "retail");

    // Choosing a card only changes the step; nothing is posted until the question is confirmed.
    press(type->card(QStringLiteral("grocery")));
    EXPECT_EQ(type->key(), "grocery");
    EXPECT_TRUE(type->chips().last().startsWith("Items are called: ")) << type->chips().join('|').toStdString();

    // Cancelling the final question sends nothing and keeps the choice.
    pressAndAnswer(type->confirmButton(), false);
    EXPECT_TRUE(settingsPosts().isEmpty());
    EXPECT_EQ(wizard->index(), 0);

    pressAndAnswer(type->confirmButton(), true);
    // The single post carries the type, its lock and the receipt design, so the service cannot end
    // up with one and not the others.
    ASSERT_EQ(settingsPosts().size(), 1);
    const FakeApi::Request typePost = settingsPosts().last();
    EXPECT_EQ(part(typePost, "business_type"), "grocery");
    EXPECT_EQ(part(typePost, "settings[business_type_locked]"), "1");
    EXPECT_EQ(part(typePost, "settings[receipt_template]"), "compact");
    // The receipt blocks come as one form part each; all twelve must be switched on.
    int blocks = 0;
    for (const FakeApi::FormPart &sent : typePost.parts)
        if (sent.name.startsWith("settings[receipt_blocks]")) {
            ++blocks;
            EXPECT_EQ(sent.data, "1") << sent.name.toStdString();
        }
    EXPECT_EQ(blocks, 12);
    // The label design is kept on this device and not in the post, so it is read back from the
    // printer service. Grocery gives the price label.
    EXPECT_EQ(await(services->printer->labelSettings()).template_, LabelTemplate::price);
    EXPECT_EQ(wizard->index(), 1);
    EXPECT_TRUE(wizard->asksType()) << "the list keeps its type step while the page lives";

    // The store details, untouched: the tenant's own fields and the defaults.
    StoreStep *store = step<StoreStep>();
    ASSERT_TRUE(store);
    EXPECT_TRUE(wizard->backButton()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->skipButton()->text(), "Skip");
    EXPECT_EQ(store->field("name")->text(), "Corner");
    press(store->nextButton());
    ASSERT_EQ(settingsPosts().size(), 2);
    const FakeApi::Request storePost = settingsPosts().last();
    EXPECT_EQ(part(storePost, "name"), "Corner");
    EXPECT_EQ(part(storePost, "business_type"), "grocery");
    EXPECT_EQ(part(storePost, "phone"), "01001234567");
    EXPECT_EQ(part(storePost, "tax_number"), "");
    EXPECT_EQ(part(storePost, "settings[receipt_footer]"), "Thank you for shopping with us 🌟");
    EXPECT_EQ(part(storePost, "settings[show_qr]"), "1") << "never set for this store";
    EXPECT_EQ(part(storePost, "settings[show_logo]"), "<none>") << "already set: left as stored";
    EXPECT_EQ(part(storePost, "settings[ask_supplier_ref]"), "0") << "as the new store holds it";
    EXPECT_FALSE(storePost.part("logo"));
    EXPECT_EQ(wizard->index(), 2);

    // Back and forward again: both steps start afresh.
    QPointer<OnboardingStep> payments = wizard->step();
    press(wizard->backButton());
    EXPECT_EQ(wizard->index(), 1);
    QPointer<StoreStep> again = step<StoreStep>();
    ASSERT_TRUE(again);
    EXPECT_NE(again.data(), store);
    EXPECT_TRUE(payments.isNull()) << "the step left is gone";
    // Skipping must drop this text: no post follows it.
    again->field("address")->setText(QStringLiteral("typed, not saved"));
    press(wizard->skipButton());
    EXPECT_EQ(wizard->index(), 2);
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(settingsPosts().size(), 2) << "skipping saves nothing";

    PaymentsStep *methods = step<PaymentsStep>();
    ASSERT_TRUE(methods);
    // The methods have to be there before "Next", since the post is checked for the cash method.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !methods->paymentMethods().empty(); }, 5000));
    press(methods->nextButton());
    ASSERT_EQ(settingsPosts().size(), 3);
    // Only the field's presence is checked, not its value.
    EXPECT_NE(part(settingsPosts().last(), "settings[payment_methods][cash][enabled]"), "<none>");
    EXPECT_TRUE(toasts(ToastKind::success).contains("Payment methods saved"));
    EXPECT_EQ(wizard->index(), 3);

    // Presses at 3, 4 and 5 lead to step 6, the last one, where the same button becomes the way
    // out.
    for (int i = 3; i < 6; ++i)
        press(wizard->skipButton());
    EXPECT_EQ(wizard->index(), 6);
    EXPECT_EQ(wizard->skipButton()->text(), "Let's start");
    press(wizard->skipButton());
    ASSERT_TRUE(reaches("/home"));
    // Finishing clears the flag in the session, so the newcomer is not taken for one again.
    EXPECT_FALSE(needsOnboarding());
    EXPECT_TRUE(toasts(ToastKind::success).contains(QString::fromUtf8("Your store is ready! 🎉")));
    EXPECT_EQ(settingsPosts().size(), 3) << "finishing sends nothing";

    // The type is final now: the wizard opened again starts at the store details.
    app->router().go(QStringLiteral("/onboarding"));
    ASSERT_TRUE(reaches("/onboarding"));
    TestUi::settle();
    ASSERT_TRUE(page());
    EXPECT_FALSE(page()->asksType());
    EXPECT_TRUE(step<StoreStep>());
}

TEST_F(OnboardingWizardTest, ARerunKeepsTheStoredDetailsAndACancelledSkipChangesNothing)
{
    start(false);
    OnboardingPage *wizard = page();
    ASSERT_TRUE(wizard);
    EXPECT_FALSE(wizard->asksType());
    // One less than for the newcomer: the type is locked, so its step is left out and the store
    // details come first.
    EXPECT_EQ(wizard->lastIndex(), 5);
    EXPECT_FALSE(wizard->backButton()->isVisibleTo(wizard));
    EXPECT_TRUE(wizard->skipButton()->isVisibleTo(wizard));
    EXPECT_EQ(wizard->skipButton()->text(), "Skip");

    // Stored values are shown as they are; only the footer, which this store never set, falls back
    // to the default text.
    StoreStep *store = step<StoreStep>();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->field("tax_number")->text(), "312-456-789");
    EXPECT_EQ(store->field("return_policy")->text(), QString::fromUtf8("الاسترجاع خلال 14 يوم بالفاتورة"));
    EXPECT_EQ(store->field("receipt_footer")->text(), "Thank you for shopping with us 🌟") << "nothing stored";
    EXPECT_FALSE(store->supplierSwitch()->isChecked());

    press(wizard->skipAllButton());
    // The same page, step object and route afterwards: a cancelled question may not rebuild the
    // wizard.
    answer(false);
    EXPECT_EQ(page(), wizard);
    EXPECT_EQ(wizard->index(), 0);
    EXPECT_EQ(wizard->step(), store);
    EXPECT_EQ(app->router().location().toString(), "/onboarding");

    // "Next" sends back what the store holds, and leaves its receipt switches alone.
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"),
                   Fault::answer(Response::error(422, QStringLiteral("The name is taken."))).times(1));
    store->field("address")->setText(QStringLiteral("14 Talaat Harb"));
    press(store->nextButton());
    // The typed address survives the refusal, so the second press can send it without typing it
    // again.
    EXPECT_EQ(wizard->index(), 0) << "a refused save keeps the step";
    EXPECT_EQ(store->field("address")->text(), "14 Talaat Harb");
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);
    press(store->nextButton());
    // The refused post and the accepted one; the parts are read from the second.
    ASSERT_EQ(settingsPosts().size(), 2);
    const FakeApi::Request post = settingsPosts().last();
    EXPECT_EQ(part(post, "tax_number"), "312-456-789");
    EXPECT_EQ(part(post, "address"), "14 Talaat Harb");
    EXPECT_EQ(part(post, "settings[return_policy]"), QString::fromUtf8("الاسترجاع خلال 14 يوم بالفاتورة"));
    EXPECT_EQ(part(post, "settings[show_logo]"), "<none>");
    EXPECT_EQ(part(post, "settings[show_qr]"), "1");
    EXPECT_EQ(part(post, "settings[ask_supplier_ref]"), "0");
    EXPECT_EQ(wizard->index(), 1);

    // An unnamed new payment method blocks the step.
    PaymentsStep *methods = step<PaymentsStep>();
    ASSERT_TRUE(methods && methods->editor());
    // A new method starts without a name, and that alone has to stop the save: the count of posts
    // stays at two.
    methods->editor()->addMethod();
    TestUi::settle();
    press(methods->nextButton());
    EXPECT_EQ(settingsPosts().size(), 2);
    EXPECT_TRUE(toasts(ToastKind::error).contains("Give every new payment method a name"));
    EXPECT_EQ(wizard->index(), 1);

    press(wizard->skipAllButton());
    answer(true);
    ASSERT_TRUE(reaches("/home"));
    // Skipping the rest saves nothing, not even the unnamed method still in the editor.
    EXPECT_EQ(settingsPosts().size(), 2);
}

TEST_F(OnboardingWizardTest, AnUnknownStoredTypeIsOfferedAndSavedAsTheProfileItReadsAs)
{
    // Changed on the service before signing in, so the session already carries the unknown type.
    // Without the lock the wizard asks for the type even from an owner who is not new.
    json::object &tenant = server->state().record("tenant");
    tenant["business_type"] = "spaceship";
    tenant["settings"].as_object().erase("business_type_locked");
    start(false);
    TypeStep *type = step<TypeStep>();
    ASSERT_TRUE(type);
    // An unknown type reads as retail, and this is also what confirming it stores.
    EXPECT_EQ(type->key(), "retail");

    // A failed save keeps the step and this device's label design.
    server->inject(QStringLiteral("POST"), QStringLiteral("/settings"),
                   Fault::answer(Response::error(500, QStringLiteral("Down"))).times(1));
    pressAndAnswer(type->confirmButton(), true);
    EXPECT_EQ(page()->index(), 0);
    EXPECT_EQ(toasts(ToastKind::error).size(), 1);

    pressAndAnswer(type->confirmButton(), true);
    // One failed post and one that went through. Retail brings the "classic" receipt, where
    // grocery brought "compact".
    ASSERT_EQ(settingsPosts().size(), 2);
    EXPECT_EQ(part(settingsPosts().last(), "business_type"), "retail");
    EXPECT_EQ(part(settingsPosts().last(), "settings[receipt_template]"), "classic");
    // The service's own record shows that the unknown value was replaced.
    EXPECT_EQ(Json::text(server->state().recordOf("tenant"), "business_type"), "retail");
    EXPECT_EQ(page()->index(), 1);
}

} // namespace
