#include "core/widgets/segmented_choice.h"
#include "support/widget_helpers.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QList<SegmentedChoice::Segment> types()
{
    return {{"standard", "By piece"}, {"weighted", "By weight / length"}, {"service", "Service (no stock)"}};
}

// The control alone in a window of the given language, 600 px wide.
struct Placed
{
    std::unique_ptr<QWidget> window;
    SegmentedChoice *choice;
};

Placed place(const QLocale &locale, const QString &value = QStringLiteral("standard"))
{
    Placed placed{TestUi::window(locale, {600, 200}), nullptr};
    placed.choice = new SegmentedChoice(types(), value);
    auto *layout = new QVBoxLayout(placed.window.get());
    layout->addWidget(placed.choice);
    layout->addStretch();
    placed.window->show();
    TestUi::settle();
    return placed;
}

} // namespace

TEST(SegmentedChoice, AClickChoosesTheSegmentUnderItAndReportsOnlyAChange)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "right to left" : "left to right");
        Placed placed = place(arabic ? TestUi::egyptian() : TestUi::english());
        SegmentedChoice &choice = *placed.choice;
        QSignalSpy spy(&choice, &SegmentedChoice::chosen);
        // The first segment stands at the reading start.
        const QRect first = choice.segmentRect(0);
        EXPECT_EQ(arabic ? first.right() : first.left(), arabic ? choice.width() - 1 : 0);

        QTest::mouseClick(&choice, Qt::LeftButton, {}, choice.segmentRect(2).center());
        EXPECT_EQ(choice.value(), "service");
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), "service");

        // The chosen one again reports nothing; a press dragged off its segment chooses nothing.
        QTest::mouseClick(&choice, Qt::LeftButton, {}, choice.segmentRect(2).center());
        QTest::mousePress(&choice, Qt::LeftButton, {}, choice.segmentRect(0).center());
        QTest::mouseRelease(&choice, Qt::LeftButton, {}, choice.segmentRect(1).center());
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(choice.value(), "service");
    }
}

TEST(SegmentedChoice, ArrowsMoveOnScreenAndStopAtTheEnds)
{
    struct Case
    {
        bool arabic;
        QList<Qt::Key> keys;
        QStringList values;
    };
    const QList<Case> cases = {
        {false, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}, {"weighted", "service", "service", "weighted"}},
        {true, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Right, Qt::Key_Right}, {"weighted", "service", "weighted", "standard"}},
        {false, {Qt::Key_End, Qt::Key_Home}, {"service", "standard"}},
    };
    for (const Case &c : cases) {
        Placed placed = place(c.arabic ? TestUi::egyptian() : TestUi::english());
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            QTest::keyClick(placed.choice, c.keys.at(i));
            EXPECT_EQ(placed.choice->value(), c.values.at(i)) << (c.arabic ? "rtl " : "ltr ") << i;
        }
    }
}

TEST(SegmentedChoice, SettingAValueShowsItWithoutReporting)
{
    Placed placed = place(TestUi::english(), QStringLiteral("unknown"));
    SegmentedChoice &choice = *placed.choice;
    QSignalSpy spy(&choice, &SegmentedChoice::chosen);
    EXPECT_EQ(choice.value(), "");
    choice.setValue(QStringLiteral("weighted"));
    EXPECT_EQ(choice.value(), "weighted");
    EXPECT_EQ(spy.count(), 0);
    // Segments share the width equally.
    EXPECT_NEAR(choice.segmentRect(0).width(), choice.segmentRect(2).width(), 1);
}
