#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/surface_effect.h"
#include "core/widgets/hover_lift.h"
#include "core/widgets/surface_card.h"
#include "support/widget_helpers.h"

#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

// A card inside a scrolled view inside another card (a form's cards, or the figures' tiles
// that rise under the pointer, in the shell's card): what the card holds is drawn where the
// card stands.
TEST(SurfaceCardNesting, ACardInsideAnotherCardsScrolledViewDrawsItsContentInPlace)
{
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
    };
    const Case cases[] = {
        {"card", [] { return new SurfaceCard; }},
        {"rising tile", [] { return new HoverLift(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = TestUi::window(TestUi::english(), {420, 420});
        auto *outer = new SurfaceCard(nullptr, true);
        auto *outerLayout = new QVBoxLayout(outer);
        outerLayout->setContentsMargins(0, 60, 0, 0); // a top bar's height above the view
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 30, 20, 20);
        QWidget *inner = c.make();
        auto *innerLayout = new QVBoxLayout(inner);
        innerLayout->setContentsMargins(12, 12, 12, 12);
        auto *mark = new QWidget;
        mark->setFixedHeight(40);
        mark->setAutoFillBackground(true);
        QPalette palette = mark->palette();
        palette.setColor(QPalette::Window, Qt::red);
        mark->setPalette(palette);
        innerLayout->addWidget(mark);
        column->addWidget(inner);
        column->addStretch();
        scroll->setWidget(content);
        outerLayout->addWidget(scroll);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(outer);
        window->show();
        TestUi::settle();

        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QRect where(mark->mapTo(window.get(), QPoint(0, 0)), mark->size());
        for (const QPoint at : {where.center(), where.topLeft() + QPoint(3, 3), where.bottomRight() - QPoint(3, 3)})
            EXPECT_EQ(shot.pixelColor(at * shot.devicePixelRatio()), QColor(Qt::red)) << at.x() << "," << at.y();
        // Nothing red above the card's content: it was not drawn lower or higher.
        EXPECT_NE(shot.pixelColor(QPoint(where.center().x(), where.top() - 20) * shot.devicePixelRatio()), QColor(Qt::red));
    }
}

// A button as wide as its card (the printing page's "Test print"), inside a card in the
// shell's card: its icon and label stay one group in its middle, in Arabic as in English.
TEST(SurfaceCardNesting, AWideButtonsIconAndLabelStayTogetherInItsMiddle)
{
    for (const QLocale &locale : {TestUi::english(), TestUi::egyptian()}) {
        SCOPED_TRACE(locale.name().toStdString());
        auto window = TestUi::window(locale, {640, 240});
        auto *outer = new SurfaceCard(nullptr, true);
        auto *outerLayout = new QVBoxLayout(outer);
        auto *inner = new SurfaceCard;
        auto *innerLayout = new QVBoxLayout(inner);
        auto *button = new QPushButton(AppIcons::icon(AppIcons::print, AppColors::white), QStringLiteral("طباعة تجربة"));
        AppButtons::confirm(button);
        innerLayout->addWidget(button);
        outerLayout->addWidget(inner);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(outer);
        TestUi::settle();
        ASSERT_GT(button->width(), button->sizeHint().width() + 200);

        const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
        const QRect where(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        // The white of the icon and the letters on the teal, column by column.
        QList<bool> ink;
        for (int x = where.left() + 8; x < where.right() - 8; ++x) {
            bool white = false;
            for (int y = where.top() + 8; y < where.bottom() - 8 && !white; ++y)
                white = qGray(shot.pixel(x * shot.devicePixelRatio(), y * shot.devicePixelRatio())) > 200;
            ink.append(white);
        }
        const qsizetype first = ink.indexOf(true);
        const qsizetype last = ink.lastIndexOf(true);
        ASSERT_GE(first, 0);
        int widest = 0;
        for (qsizetype x = first, run = 0; x <= last; ++x) {
            run = ink[x] ? 0 : run + 1;
            widest = std::max(widest, int(run));
        }
        EXPECT_LE(widest, 12) << "the label stands beside its icon";
        EXPECT_NEAR(first, ink.size() - 1 - last, 8) << "the two stand in the middle of the button";
    }
}


// A card's shadows lie under its face: a repaint inside the face (a line added to a list on the
// card) does not draw them again, one reaching its edge or a corner does.
TEST(SurfaceCardShadows, AreDrawnAgainOnlyWhereTheyShow)
{
    auto window = TestUi::window(TestUi::english(), {480, 380});
    auto *card = new SurfaceCard(nullptr, true);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(30, 30, 30, 30);
    layout->addWidget(card);
    auto *line = new QWidget(card);
    line->setGeometry(60, 120, 200, 30);
    // What a page lays on its card, short of the edges.
    auto *inside = new QWidget(card);
    window->show();
    TestUi::settle();
    ASSERT_GT(card->width(), 300);
    inside->setGeometry(card->rect().adjusted(20, 20, -20, -20));
    inside->show();
    TestUi::settle();
    auto *effect = qobject_cast<SurfaceEffect *>(card->graphicsEffect());
    ASSERT_TRUE(effect);
    ASSERT_GT(effect->shadowsDrawn(), 0) << "the first frame draws them";

    struct Case
    {
        const char *name;
        std::function<void()> repaint;
        bool drawn;
    };
    const QRect face = card->rect();
    const Case cases[] = {
        {"a line on the card", [&] { line->update(); }, false},
        {"all that lies on the face, short of its edges", [&] { inside->update(); }, false},
        {"a line laid over the bottom edge", [&] { line->move(40, face.bottom() - 10); }, true},
        {"a line laid across a corner", [&] { line->move(face.right() - 40, face.bottom() - 10); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = effect->shadowsDrawn();
        c.repaint();
        TestUi::settle();
        EXPECT_EQ(effect->shadowsDrawn() > before, c.drawn);
    }
}
