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

TEST(SegmentedChoice, ANarrowBarGivesEachLabelItsRoomBeforeSharingWhatIsLeft)
{
    // The product types in Egyptian Arabic: the service's label is nearly three times the
    // piece's, and a form column on a 1024 px window cannot give all three its width.
    const QList<SegmentedChoice::Segment> arabic = {{"standard", QString::fromUtf8("بالقطعة")},
                                                     {"weighted", QString::fromUtf8("بالوزن / المتر")},
                                                     {"service", QString::fromUtf8("خدمة (من غير مخزون)")}};
    // A label with its padding (16 each side) and the check's room (18 + 6) is never cut.
    constexpr int kAround = 2 * 16 + 18 + 6;
    std::unique_ptr<QWidget> window = TestUi::window(TestUi::egyptian(), {1024, 200});
    auto *choice = new SegmentedChoice(arabic, QStringLiteral("standard"), window.get());
    window->show();
    TestUi::settle();
    int needed = 0;
    QList<int> labels;
    for (const SegmentedChoice::Segment &segment : arabic) {
        labels << choice->fontMetrics().horizontalAdvance(segment.label);
        needed += labels.last() + kAround;
    }
    ASSERT_LT(needed, choice->sizeHint().width()) << "equal widths need more than the labels do";

    struct Case
    {
        const char *what;
        int width;
        bool labelsWhole;
    };
    const Case cases[] = {
        {"just room for every label", needed + 3, true},
        {"room to spare, short of equal widths", (needed + choice->sizeHint().width()) / 2, true},
        {"too narrow for all: cut in proportion", needed * 2 / 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        choice->setGeometry(0, 0, c.width, SegmentedChoice::kHeight);
        // Side by side from the right (the first at the reading start), covering the bar.
        int right = c.width;
        for (int i = 0; i < int(arabic.size()); ++i) {
            const QRect box = choice->segmentRect(i);
            EXPECT_EQ(box.right() + 1, right) << i;
            right = box.left();
            if (c.labelsWhole) {
                EXPECT_GE(box.width(), labels.at(i) + kAround) << "label " << i << " whole";
            }
        }
        EXPECT_EQ(right, 0);
        EXPECT_GT(choice->segmentRect(2).width(), choice->segmentRect(0).width()) << "the long label gets more";
    }
}

TEST(SegmentedChoice, AnIconLeadsItsLabelAndKeepsItsRoomWhetherChosenOrNot)
{
    // Paper sizes as the printer step shows them: each segment with its glyph.
    const QList<SegmentedChoice::Segment> papers = {{"mm58", "58 mm receipt", 0xEF6E}, {"a4", "A4 paper", 0xEF42}};
    for (const bool checkMark : {true, false}) {
        SCOPED_TRACE(checkMark ? "with the check" : "tint alone");
        std::unique_ptr<QWidget> window = TestUi::window(TestUi::english(), {600, 200});
        auto *choice = new SegmentedChoice(papers, QStringLiteral("mm58"), window.get());
        choice->setCheckMark(checkMark);
        choice->setGeometry(0, 0, 560, SegmentedChoice::kHeight);
        window->show();
        TestUi::settle();
        // Label, the glyph (18) and its gap (6), thin padding (6 each side): chosen or not.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(choice->tightRoom(i), choice->fontMetrics().horizontalAdvance(papers.at(i).label) + 18 + 6 + 12) << i;
        EXPECT_GE(choice->minimumSizeHint().width(), choice->tightRoom(0) + choice->tightRoom(1));

        // The unchosen segment's glyph stands before its centred label: ink where it would be.
        const QImage image = choice->grab().toImage();
        const QRect box = choice->segmentRect(1);
        const int content = choice->fontMetrics().horizontalAdvance(papers.at(1).label) + 18 + 6;
        const QRect glyph(box.left() + (box.width() - content) / 2, (SegmentedChoice::kHeight - 18) / 2, 18, 18);
        int inked = 0;
        for (int y = glyph.top(); y <= glyph.bottom(); ++y)
            for (int x = glyph.left(); x <= glyph.right(); ++x)
                inked += qGray(image.pixel(x, y)) < 200;
        EXPECT_GT(inked, 10) << "no glyph drawn before the label";
    }
}
