/*
 * Checks that AsyncButton runs one coroutine action at a time, looks busy meanwhile, and turns a
 * failure into an error toast. A Gate stands in for slow work: gated() builds an action that
 * counts its run and then suspends on the gate's signal. A test can therefore press, look at the
 * button in mid-run, open the gate, settle, and look again.
 */
#include "core/errors/api_exception.h"
#include "core/widgets/async_button.h"
#include "core/widgets/kbd.h"
#include "core/widgets/spinner.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QCoroSignal>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Holds an action open until the test lets it finish, one way or the other.
class Gate
{
public:
    // Opening wakes only the runs already waiting. The signal is not remembered, so a later run
    // waits anew and one gate serves several presses.
    void open() { m_signal.trigger(); }
    QAction *signal() { return &m_signal; }

private:
    // A QAction comes with a signal and a method that fires it, so Gate needs no signal of its
    // own.
    QAction m_signal;
};

class AsyncButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = TestUi::window();
        new QVBoxLayout(window.get());
    }
    void TearDown() override
    {
        window.reset();
        TestUi::settle();
    }

    AsyncButton *add(AsyncButton::Params params)
    {
        auto *button = new AsyncButton(std::move(params), window.get());
        window->layout()->addWidget(button);
        button->show();
        QApplication::processEvents();
        return button;
    }

    // An action that counts its runs and waits at the gate; it fails when told to.
    AsyncButton::Action gated(bool fail = false)
    {
        // The captures live in the closure, not in the coroutine's frame. The closure must
        // therefore outlast the run, since fail is read after the wait.
        return [this, fail]() -> QCoro::Task<> {
            // Counted before the wait, so a press that starts a run shows at once, even while the
            // gate is closed.
            ++runs;
            co_await qCoro(gate.signal(), &QAction::triggered);
            if (fail)
                throw ApiException(QStringLiteral("Stock is locked"), 409);
        };
    }

    static bool spinnerShown(AsyncButton *button)
    {
        // A button with no spinner and one whose spinner is hidden both count as not showing it.
        Spinner *spinner = button->findChild<Spinner *>();
        return spinner && spinner->isVisible();
    }

    MotionClock clock;
    std::unique_ptr<QWidget> window;
    Gate gate;
    int runs = 0;
};

TEST_F(AsyncButtonTest, ADoubleClickRunsTheActionOnceAndTheButtonWorksAgainAfterwards)
{
    AsyncButton *button = add({.label = QStringLiteral("Save"), .onPressed = gated()});
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(button->isBusy());
    EXPECT_TRUE(spinnerShown(button));
    // Busy keeps the button enabled and its colours: only presses are ignored.
    EXPECT_TRUE(button->isEnabled());

    gate.open();
    TestUi::settle();
    EXPECT_FALSE(button->isBusy());
    EXPECT_FALSE(spinnerShown(button));
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly 2: the presses made while busy were dropped, not queued to run once the gate opened.
    EXPECT_EQ(runs, 2);
    // Lets the second run finish instead of leaving it suspended when the fixture goes down.
    gate.open();
}

TEST_F(AsyncButtonTest, AFailureShowsTheErrorToastAndTheButtonIsUsableAgain)
{
    AsyncButton *button = add({.label = QStringLiteral("Save"), .onPressed = gated(true)});
    QTest::mouseClick(button, Qt::LeftButton);
    gate.open();
    TestUi::settle();

    const QList<ToastCard *> shown = Toaster::shown();
    ASSERT_FALSE(shown.isEmpty());
    // The exception's own text reaches the user here, together with the error kind.
    EXPECT_EQ(shown.first()->message(), QStringLiteral("Stock is locked"));
    EXPECT_EQ(shown.first()->kind(), ToastKind::error);
    EXPECT_FALSE(button->isBusy());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    gate.open();
    clock.advance(7000);
}

TEST_F(AsyncButtonTest, AButtonRemovedWhileBusyReportsNothing)
{
    QPointer<AsyncButton> button = add({.label = QStringLiteral("Save"), .onPressed = gated(true)});
    QTest::mouseClick(button, Qt::LeftButton);
    // The list of toasts is shared, not per window, so the test compares with the count before
    // instead of expecting zero.
    const qsizetype before = Toaster::shown().size();
    // The action is still suspended when its button dies. Opening the gate, which belongs to the
    // fixture, must then add no toast although the action was set to fail.
    delete button.data();
    gate.open();
    TestUi::settle();
    EXPECT_EQ(Toaster::shown().size(), before);
}

TEST_F(AsyncButtonTest, WithoutAnActionItIsDisabled)
{
    AsyncButton *button = add({.label = QStringLiteral("Save")});
    EXPECT_FALSE(button->isEnabled());
    // The action decides whether the button is enabled, so supplying one later is enough to enable
    // it.
    button->setOnPressed(gated());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(AsyncButtonTest, ContentAndWidth)
{
    AsyncButton *wide = add({.label = QStringLiteral("Pay"), .onPressed = gated(), .shortcut = QStringLiteral("F12")});
    AsyncButton *narrow = add({.label = QStringLiteral("Pay"), .onPressed = gated(), .expand = false});
    // Without an alignment the column could stretch this button to its full width, hiding the
    // effect of expand.
    window->layout()->setAlignment(narrow, Qt::AlignLeft);
    QApplication::processEvents();
    // The full width is what the window leaves between the layout's side margins.
    EXPECT_EQ(wide->width(), window->contentsRect().width() - window->layout()->contentsMargins().left()
                                 - window->layout()->contentsMargins().right());
    EXPECT_LT(narrow->width(), wide->width());
    Kbd *cap = wide->findChild<Kbd *>();
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->label(), QStringLiteral("F12"));
    EXPECT_TRUE(cap->isDark());
    // The key cap exists only when a shortcut was given.
    EXPECT_EQ(narrow->findChild<Kbd *>(), nullptr);
}

} // namespace

