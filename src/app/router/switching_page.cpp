/*
 * Shows a turning arc on a white page and, once that page has been painted, goes on to the target
 * location. The route takes the target from the query through switchingTarget(). The first paint
 * queues a single navigation on the event loop.
 */
#include "app/router/switching_page.h"

#include "app/router/app_redirect.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/widgets/navigation.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A turning arc in the brand colour; it turns while it is shown.
class Spinner final : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 8) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppColors::brand, 4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise when positive, so the
        // minus turns the arc clockwise. At m_angle 8 it starts at -128 and spans 4320, three
        // quarters of the circle.
        painter.drawArc(rect().adjusted(4, 4, -4, -4), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

SwitchingPage::SwitchingPage(QString to, QWidget *parent) : QWidget(parent), m_to(std::move(to))
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::white);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
}

void SwitchingPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_scheduled)
        return;
    // Set at the first paint, so that repaints before the timer fires queue no second navigation.
    m_scheduled = true;
    // After the frame that showed the page: by then the shell it replaced is gone.
    QTimer::singleShot(0, this, [self = QPointer<SwitchingPage>(this)] {
        // A page already hidden when the timer fires stays quiet, leaving the location that
        // replaced it alone.
        if (self && self->isVisible())
            Nav::go(self, self->m_to);
    });
}

RouteDef SwitchingPage::route()
{
    return {Paths::of(Paths::kSwitching), QStringLiteral("SwitchingPage"), [](AppScope &, const RouteState &s) -> QWidget * {
                return new SwitchingPage(switchingTarget(s.query(Paths::of(Paths::kSwitchingTo))));
            }};
}
