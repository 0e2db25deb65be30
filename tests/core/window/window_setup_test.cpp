/*
 * Checks how the application window opens, resizes, maximises and drags, at three levels. The size
 * choice and the setup sequence run against a fake screen and a fake window manager that records
 * its calls. The Qt manager then drives real widgets, where frame flags, minimum size and edge
 * presses can be observed. Finally the frame with its strip and dots is clicked, and the fake
 * manager shows which action each gesture reached. Controls reach the manager through the one
 * installed in AppWindow, which is shared by the whole process, so each test that installs one
 * must take it out again.
 */
#include "core/widgets/context.h"
#include "core/window/app_window.h"
#include "core/window/qt_window_manager.h"
#include "core/window/window_dots.h"
#include "core/window/window_drag_bar.h"
#include "core/window/window_frame.h"
#include "core/window/window_setup.h"
#include "support/fake_window.h"
#include "support/motion_clock.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One display and the opening size it should give. An absent or an empty visible area both fall
// back to the full size.
struct DisplayCase
{
    std::optional<QSize> visible;
    QSize full;
    QSize expected;
};

TEST(OpeningSize, LargeOnlyWhenTheVisibleAreaHoldsIt)
{
    // The large size is 1440 by 900 and both sides must fit: 1440x900 visible is just enough,
    // while 1439 wide or 899 high fails by one pixel and gives the small size.
    const DisplayCase cases[] = {
        {QSize(1440, 900), QSize(1440, 960), WindowSetup::kLargeSize},
        {QSize(1920, 1040), QSize(1920, 1080), WindowSetup::kLargeSize},
        {QSize(1439, 1200), QSize(1440, 1200), WindowSetup::kSmallSize},
        {QSize(1920, 899), QSize(1920, 1080), WindowSetup::kSmallSize},
        {QSize(1366, 728), QSize(1366, 768), WindowSetup::kSmallSize},
        // No visible area reported: the display's whole size decides.
        {std::nullopt, QSize(1440, 900), WindowSetup::kLargeSize},
        {QSize(0, 0), QSize(1440, 900), WindowSetup::kLargeSize},
        {std::nullopt, QSize(1280, 1024), WindowSetup::kSmallSize},
    };
    for (const DisplayCase &c : cases) {
        FakeScreenInfo screen;
        // The fake takes the full size first and the visible area second, the reverse of the field
        // order in DisplayCase.
        screen.display = {c.full, c.visible};
        EXPECT_EQ(WindowSetup::openingSize(screen), c.expected)
            << c.full.width() << "x" << c.full.height() << " visible " << (c.visible ? c.visible->width() : -1);
    }
}

// A display query that fails must still leave a window to open, so the small size is the fallback.
TEST(OpeningSize, FailingDisplayQueryOpensSmall)
{
    FakeScreenInfo screen;
    screen.fails = true;
    EXPECT_EQ(WindowSetup::openingSize(screen), WindowSetup::kSmallSize);
}

TEST(SetupWindow, AppliesTheOptionsBeforeShowing)
{
    FakeScreenInfo screen;
    screen.display = {QSize(2560, 1440), QSize(2560, 1400)};
    FakeWindowManager window;
    WindowSetup::setupWindow(window, screen);
    // Comparing the whole list pins the order as well as the calls: options applied after showing
    // would let the user see the window change.
    EXPECT_EQ(window.calls, QStringList({"setOptions", "showAndFocus"}));
    ASSERT_TRUE(window.options);
    EXPECT_EQ(window.options->size, QSize(1440, 900));
    EXPECT_EQ(window.options->minimumSize, QSize(960, 680));
    EXPECT_EQ(window.options->title, "Tavlino");
    EXPECT_TRUE(window.options->centered);
    EXPECT_TRUE(window.options->hideTitleBar);
}

// The same setup on a real widget. The visible area of 1920x1040 holds the large size, so the
// window opens at 1440x900.
TEST(QtWindow, OpensFramelessAtItsSizeAndKeepsItsMinimum)
{
    QWidget widget;
    QtWindowManager manager(&widget);
    FakeScreenInfo screen;
    screen.display = {QSize(1920, 1080), QSize(1920, 1040)};
    WindowSetup::setupWindow(manager, screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    EXPECT_EQ(widget.size(), QSize(1440, 900));
    EXPECT_EQ(widget.windowTitle(), "Tavlino");
    EXPECT_TRUE(widget.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(widget.isVisible());

    // The minimum of 960x680 holds for each side separately: 800x600 grows on both, while 1000x500
    // keeps its width and grows only in height.
    widget.resize(800, 600);
    EXPECT_EQ(widget.size(), QSize(960, 680));
    widget.resize(1000, 500);
    EXPECT_EQ(widget.size(), QSize(1000, 680));
}

TEST(QtWindow, ToggleMaximizeRestoresAndMaximises)
{
    QWidget widget;
    QtWindowManager manager(&widget);
    AppWindow::install(&manager);
    FakeScreenInfo screen;
    // A failing query gives the small size, 1024x768, so the window starts out unmaximised and
    // smaller than the large one.
    screen.fails = true;
    WindowSetup::setupWindow(manager, screen);
    EXPECT_EQ(widget.size(), QSize(1024, 768));

    AppWindow::toggleMaximize();
    EXPECT_TRUE(widget.isMaximized());
    AppWindow::toggleMaximize();
    EXPECT_FALSE(widget.isMaximized());
    // The manager is a local, so AppWindow must let go of it before the test ends.
    AppWindow::install(nullptr);
    // Without a window manager the actions do nothing.
    AppWindow::toggleMaximize();
    EXPECT_FALSE(widget.isMaximized());
}

TEST(QtWindow, EdgeBandsOfTheFramelessWindow)
{
    const QSize size(1000, 700);
    struct Case
    {
        QPointF pos;
        Qt::Edges edges;
    };
    // The bands are 6 pixels deep. On the left 5.5 is inside and 6 is already outside; on the
    // right of a 1000 wide window the band starts at 994. Where two bands meet, both edges are
    // returned, which makes a corner resize.
    const Case cases[] = {
        {{500, 300}, {}},
        {{0, 300}, Qt::LeftEdge},
        {{5.5, 300}, Qt::LeftEdge},
        {{6, 300}, {}},
        {{999, 300}, Qt::RightEdge},
        {{994, 300}, Qt::RightEdge},
        {{500, 0}, Qt::TopEdge},
        {{500, 699}, Qt::BottomEdge},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
        {{998, 698}, Qt::RightEdge | Qt::BottomEdge},
        {{998, 1}, Qt::RightEdge | Qt::TopEdge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.pos.x()).arg(c.pos.y()).toStdString());
        EXPECT_EQ(FramelessEdges::edgesAt(c.pos, size), c.edges);
    }
}

TEST(QtWindow, APressOnTheEdgeResizesInsteadOfReachingTheControlThere)
{
    // A control that fills the window, as the title bar and pages do.
    QWidget widget;
    auto *control = new QWidget(&widget);
    int presses = 0;
    // Counts the presses that get as far as the control. Returning false lets the event go on, so
    // counting does not change what is being measured.
    struct Counter : QObject
    {
        int &count;
        explicit Counter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++count;
            return false;
        }
    } counter(presses);
    control->installEventFilter(&counter);
    QtWindowManager manager(&widget);
    FakeScreenInfo screen;
    screen.display = {QSize(1920, 1080), QSize(1920, 1040)};
    WindowSetup::setupWindow(manager, screen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Sized only after setup, when the window has its opening size, so that the control covers the
    // edge bands too.
    control->setGeometry(widget.rect());
    control->show();
    // Clicks go to the native window rather than to the control, because a click sent straight to
    // the control would skip the window level where the edges are caught.
    QWindow *native = widget.windowHandle();
    ASSERT_TRUE(native);

    QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(720, 450));
    EXPECT_EQ(presses, 1) << "inside, the control takes the press";
    QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(2, 450));
    // In a 1440x900 window the point 1438,898 lies in both the right and the bottom band.
    QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(1438, 898));
    EXPECT_EQ(presses, 1) << "on the edges, the resize takes it";

    // Maximised there is no edge to pull.
    widget.showMaximized();
    // Lets the change to maximised be delivered before the next click.
    QApplication::processEvents();
    QTest::mouseClick(native, Qt::LeftButton, {}, QPoint(2, 450));
    EXPECT_EQ(presses, 2);
}

// A frame around a plain label, with the fake manager installed so that strip and dots act on it.
// The window owns the frame through Qt's parent link.
class WindowFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppWindow::install(&manager);
        window = TestUi::window();
        frame = new WindowFrame(new QLabel(QStringLiteral("content")), window.get());
        frame->resize(window->size());
        frame->show();
        QCoreApplication::processEvents();
    }
    // The manager dies with the fixture, so the shared pointer is cleared first.
    void TearDown() override { AppWindow::install(nullptr); }

    // Read afresh on each call, since the dots change places with the layout direction.
    QPoint dot(WindowDots::Control control) const { return frame->dots()->dotRect(control).center(); }

    MotionClock clock;
    FakeWindowManager manager;
    std::unique_ptr<QWidget> window;
    WindowFrame *frame = nullptr;
};

TEST_F(WindowFrameTest, StripOnTopAndTheChildBelow)
{
    EXPECT_EQ(frame->strip()->height(), WindowFrame::kStripHeight);
    EXPECT_EQ(frame->strip()->geometry().top(), 0);
    EXPECT_EQ(frame->child()->geometry().top(), WindowFrame::kStripHeight);
    EXPECT_EQ(frame->child()->height(), frame->height() - WindowFrame::kStripHeight);
    EXPECT_EQ(frame->dots()->geometry().left(), WindowFrame::kStripPadding);
}

TEST_F(WindowFrameTest, DoubleClickOnTheStripTogglesMaximise)
{
    // Starting from maximised shows both directions: the first double click restores, the second
    // maximises.
    manager.maximized = true;
    QTest::mouseDClick(frame->strip(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_FALSE(manager.maximized);
    QTest::mouseDClick(frame->strip(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(manager.maximized);
}

TEST_F(WindowFrameTest, ADragOnTheStripMovesTheWindowButAClickDoesNot)
{
    QTest::mouseClick(frame->strip(), Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_FALSE(manager.calls.contains("startDragging"));
    QTest::mousePress(frame->strip(), Qt::LeftButton, {}, QPoint(300, 20));
    // A move event names no button as its cause; the held left button is in the buttons state,
    // which tells a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 22), frame->strip()->mapToGlobal(QPointF(330, 22)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->strip(), &move);
    EXPECT_EQ(manager.calls.count("startDragging"), 1);
    QTest::mouseRelease(frame->strip(), Qt::LeftButton, {}, QPoint(330, 22));
}

TEST_F(WindowFrameTest, DotsCloseMaximiseAndMinimise)
{
    QTest::mouseClick(frame->dots(), Qt::LeftButton, {}, dot(WindowDots::Control::minimize));
    QTest::mouseClick(frame->dots(), Qt::LeftButton, {}, dot(WindowDots::Control::maximize));
    QTest::mouseClick(frame->dots(), Qt::LeftButton, {}, dot(WindowDots::Control::close));
    EXPECT_EQ(manager.calls, QStringList({"minimize", "maximize", "close"}));
    // Two quick clicks on a dot are two clicks, not a double click on the bar behind it.
    manager.calls.clear();
    QTest::mouseDClick(frame->dots(), Qt::LeftButton, {}, dot(WindowDots::Control::maximize));
    EXPECT_FALSE(manager.calls.contains("startDragging"));
}

TEST_F(WindowFrameTest, HoverShowsEveryGlyphAtOnce)
{
    WindowDots *dots = frame->dots();
    EXPECT_EQ(dots->glyphOpacity(), 0);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), dots->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(dots, &enter);
    // Half the fade must lie strictly between hidden and shown; another full fade runs past the
    // end, where the opacity must stop at exactly 1.
    clock.advance(WindowDots::kFadeMs / 2);
    EXPECT_GT(dots->glyphOpacity(), 0);
    EXPECT_LT(dots->glyphOpacity(), 1);
    clock.advance(WindowDots::kFadeMs);
    EXPECT_EQ(dots->glyphOpacity(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(dots, &leave);
    clock.advance(WindowDots::kFadeMs * 2);
    EXPECT_EQ(dots->glyphOpacity(), 0);
}

TEST_F(WindowFrameTest, DotsStartOnTheRightInArabic)
{
    applyLanguage(window.get(), TestUi::egyptian());
    QCoreApplication::processEvents();
    // In a right-to-left layout the padding is measured from the right end of the strip.
    const int right = frame->strip()->width() - WindowFrame::kStripPadding;
    EXPECT_LE(frame->dots()->geometry().right(), right);
    EXPECT_GT(frame->dots()->geometry().left(), frame->strip()->width() / 2);
    // The close dot comes first from the start side.
    EXPECT_GT(dot(WindowDots::Control::close).x(), dot(WindowDots::Control::minimize).x());
}

} // namespace
