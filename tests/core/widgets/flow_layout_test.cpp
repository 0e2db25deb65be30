#include "core/widgets/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Three boxes of 40 px, 10 px apart: 140 px in all, so a 100-px row wraps the third.
struct Row
{
    explicit Row(bool centered, Qt::LayoutDirection direction, int width)
    {
        host.setLayoutDirection(direction);
        layout = new FlowLayout(&host, 10, 6);
        layout->setCentered(centered);
        for (int i = 0; i < 3; ++i) {
            auto *box = new QWidget(&host);
            box->setFixedSize(40, 20);
            layout->addWidget(box);
            boxes.append(box);
        }
        layout->setGeometry(QRect(0, 0, width, 100));
    }
    QList<int> lefts() const
    {
        QList<int> out;
        for (const QWidget *box : boxes)
            out.append(box->geometry().left());
        return out;
    }
    QWidget host;
    FlowLayout *layout = nullptr;
    QList<QWidget *> boxes;
};

TEST(FlowLayout, LinesStartAtTheEdgeOrSitInTheMiddle)
{
    struct Case
    {
        bool centered;
        Qt::LayoutDirection direction;
        int width;
        QList<int> lefts;
    };
    const Case cases[] = {
        {false, Qt::LeftToRight, 200, {0, 50, 100}},
        {false, Qt::RightToLeft, 200, {160, 110, 60}},
        // 140 px of boxes in 200: 30 px on each side.
        {true, Qt::LeftToRight, 200, {30, 80, 130}},
        {true, Qt::RightToLeft, 200, {130, 80, 30}},
        // The third box wraps; each line is centred on its own width.
        {true, Qt::LeftToRight, 100, {5, 55, 30}},
        {true, Qt::RightToLeft, 100, {55, 5, 30}},
    };
    for (const Case &c : cases) {
        const Row row(c.centered, c.direction, c.width);
        EXPECT_EQ(row.lefts(), c.lefts) << c.centered << " " << int(c.direction) << " " << c.width;
    }
    EXPECT_EQ(Row(true, Qt::LeftToRight, 100).boxes[2]->geometry().top(), 26);
}

} // namespace
