#include "core/widgets/overlay_route.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/motion.h"
#include "core/theme/radii.h"
#include "core/theme/surface_effect.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/texts.h"
#include "core/widgets/toaster.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

void OverlayOutcome::complete(std::optional<std::any> value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = std::move(value);
    if (auto waiter = std::exchange(m_waiter, {})) {
        // Resume from the event loop: the route that closed may still be on the stack.
        QMetaObject::invokeMethod(
            qApp, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

namespace {

constexpr qreal kSheetRadius = 28;
const QColor kBarrier = AppColors::withOpacity(AppColors::text, 0.45);

QHash<const QWidget *, QList<QPointer<OverlayRoute>>> &registry()
{
    static QHash<const QWidget *, QList<QPointer<OverlayRoute>>> routes;
    return routes;
}

Decoration dialogDecoration()
{
    Decoration d;
    d.fill = AppColors::white;
    d.border = AppColors::hairline;
    d.borderWidth = 1;
    d.radius = Radii::cardR;
    d.shadows = {{AppColors::argb(0x330F172A), {0, 8}, 24, -4}, {AppColors::argb(0x140F172A), {0, 2}, 6, 0}};
    return d;
}

Decoration sheetDecoration()
{
    Decoration d;
    d.fill = AppColors::white;
    d.radius = kSheetRadius;
    d.shadows = {{AppColors::argb(0x1A0F172A), {0, -2}, 12, 0}};
    return d;
}

// The card: paints its own surface; the effect adds the shadow and the motion.
class RouteCard final : public QWidget
{
public:
    RouteCard(OverlayKind kind, QWidget *parent) : QWidget(parent), m_kind(kind) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (m_kind == OverlayKind::sheet) {
            // Only the top corners are round: the bottom ones run off the card.
            Depth::paintBox(p, QRectF(rect()).adjusted(0, 0, 0, kSheetRadius), sheetDecoration());
        } else {
            Depth::paintBox(p, rect(), dialogDecoration());
        }
    }

private:
    OverlayKind m_kind;
};

// The card is drawn through its effect, yet the window's repaints still count the filled
// widgets inside it as covering what lies beneath: those areas are then left to neither, and
// show whatever the window held there (the page behind, repainted under the sheet). A
// scrolled form fills its view and content by default; on the card's own surface it needs
// no fill of its own. Colours a caller set on purpose are kept.
void overlayClearScrollFills(QWidget *card)
{
    const auto clear = [](QWidget *widget) {
        if (widget && widget->autoFillBackground() && !widget->testAttribute(Qt::WA_SetPalette)
            && widget->styleSheet().isEmpty())
            widget->setAutoFillBackground(false);
    };
    for (QAbstractScrollArea *area : card->findChildren<QAbstractScrollArea *>()) {
        clear(area->viewport());
        if (auto *scroll = qobject_cast<QScrollArea *>(area))
            clear(scroll->widget());
    }
}

} // namespace

QList<OverlayRoute *> OverlayRoute::openOn(const QWidget *navigator)
{
    QList<OverlayRoute *> out;
    for (const QPointer<OverlayRoute> &route : registry().value(navigator)) {
        if (route && route->isOpen())
            out << route.data();
    }
    return out;
}

OverlayRoute::OverlayRoute(QWidget *navigator, const Options &options)
    : QWidget(navigator), m_options(options), m_navigator(navigator)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(WidgetsTexts(l10nOf(navigator)).dialogDismissLabel());
    setGeometry(navigator->rect());
    navigator->installEventFilter(this);

    m_card = new RouteCard(options.kind, this);
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_card->installEventFilter(this);
    m_effect = new SurfaceEffect(options.kind == OverlayKind::sheet ? sheetDecoration() : dialogDecoration(), m_card);
    SurfaceEffect::hold(m_card, m_effect);

    m_motion = new Motion(options.kind == OverlayKind::sheet ? sheetEnterMs : dialogTransitionMs, this);
    if (options.kind == OverlayKind::dialog)
        m_motion->setCurves(QEasingCurve(QEasingCurve::OutCubic), QEasingCurve(QEasingCurve::InCubic));
    else
        m_motion->setCurve(QEasingCurve(QEasingCurve::OutCubic));
    connect(m_motion, &Motion::changed, this, &OverlayRoute::setTransition);
    connect(m_motion, &Motion::finished, this, [this] {
        if (!isOpen()) {
            hide();
            deleteLater();
        }
    });
}

OverlayRoute::~OverlayRoute()
{
    // A route torn down with its window still answers its caller: as a dismissal.
    m_outcome->complete(std::nullopt);
    m_card->removeEventFilter(this);
    if (m_navigator)
        m_navigator->removeEventFilter(this);
    for (auto it = registry().begin(); it != registry().end();) {
        it->removeAll(QPointer<OverlayRoute>());
        it->removeAll(QPointer<OverlayRoute>(this));
        it = it->isEmpty() ? registry().erase(it) : std::next(it);
    }
}

namespace {

// Dismisses every open route `chosen` picks. Walks a copy: a dismissal closes the routes
// opened from inside the dismissed one in turn.
void overlayDismissWhere(const std::function<bool(const OverlayRoute &)> &chosen)
{
    const auto all = registry();
    for (const QList<QPointer<OverlayRoute>> &routes : all)
        for (const QPointer<OverlayRoute> &route : routes)
            if (route && route->isOpen() && chosen(*route))
                route->dismiss();
}

bool overlayAtOrInside(const QWidget *widget, const QWidget *root)
{
    return widget && (widget == root || root->isAncestorOf(widget));
}

} // namespace

void OverlayRoute::dismissOpenedFrom(const QWidget *widget)
{
    if (widget)
        overlayDismissWhere([widget](const OverlayRoute &route) { return overlayAtOrInside(route.opener(), widget); });
}

void OverlayRoute::dismissAllIn(const QWidget *root)
{
    if (root)
        overlayDismissWhere([root](const OverlayRoute &route) { return overlayAtOrInside(route.navigator(), root); });
}

OverlayRoute *OverlayRoute::open(QWidget *navigator, const Builder &builder, const Options &options, QWidget *opener)
{
    // A screen on its way out asks nothing more of the user.
    if (!navigator || (opener && Layers::isClosed(opener)))
        return nullptr;
    auto *route = new OverlayRoute(navigator, options);
    route->m_previousFocus = QApplication::focusWidget();
    if (opener) {
        route->m_opener = opener;
        // The content may hold on to what the opener owns; it must not outlive it.
        connect(opener, &QObject::destroyed, route, &OverlayRoute::dismiss);
    }
    registry()[navigator].append(route);
    if (QWidget *content = builder ? builder(*route) : nullptr)
        route->m_card->layout()->addWidget(content);
    overlayClearScrollFills(route->m_card);
    route->setTransition(0);
    route->layoutCard();
    route->show();
    route->raise();
    Toaster::raiseAll();
    if (route->m_initialFocus && route->isAncestorOf(route->m_initialFocus))
        route->m_initialFocus->setFocus(Qt::OtherFocusReason);
    else
        route->setFocus(Qt::OtherFocusReason);
    route->m_motion->forward();
    return route;
}

void OverlayRoute::finish(std::optional<std::any> value)
{
    if (!isOpen())
        return;
    m_outcome->complete(std::move(value));
    // Closing: input passes through to what lies beneath, which is current again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (isAncestorOf(QApplication::focusWidget()) || hasFocus()) {
        if (m_previousFocus && m_previousFocus->isVisible())
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    // The content stays on screen for its closing motion only: no button, field or shortcut
    // in it acts any more, whatever reaches it (its opener and the session may be gone).
    m_card->setEnabled(false);
    dismissOpenedFrom(this);
    if (m_options.kind == OverlayKind::sheet)
        m_motion->setDuration(sheetExitMs);
    // A dragged sheet keeps its offset and leaves from where it was let go.
    m_motion->reverse();
}

qreal OverlayRoute::cardOpacity() const
{
    return m_effect->opacity();
}

qreal OverlayRoute::cardScale() const
{
    return m_effect->scale();
}

void OverlayRoute::setTransition(qreal value)
{
    m_transition = value;
    if (m_options.kind == OverlayKind::dialog) {
        m_effect->setOpacity(value);
        m_effect->setScale(0.96 + 0.04 * value);
    }
    layoutCard();
    update();
}

QRect OverlayRoute::cardRect() const
{
    const QRect area = rect();
    QWidget *content = m_card->layout()->count() ? m_card->layout()->itemAt(0)->widget() : nullptr;
    const QSize hint = content ? content->sizeHint() : QSize(0, 0);
    auto heightFor = [&](int width) {
        return m_card->layout()->hasHeightForWidth() ? m_card->layout()->totalHeightForWidth(width)
                                                     : m_card->layout()->totalSizeHint().height();
    };
    if (m_options.kind == OverlayKind::sheet) {
        const int width = std::min(area.width(), m_options.maxWidth);
        const int height = std::min(area.height(), heightFor(width));
        const int slide = int(std::round((1.0 - m_transition) * height + m_dragOffset));
        return {area.left() + (area.width() - width) / 2, area.bottom() + 1 - height + slide, width, height};
    }
    const int roomW = std::max(0, area.width() - 2 * insetX);
    const int roomH = std::max(0, area.height() - 2 * insetY);
    const int maxW = std::min(m_options.maxWidth, roomW);
    const int width = std::clamp(hint.width(), std::min(m_options.minWidth, maxW), maxW);
    const int height = std::min(roomH, heightFor(width));
    return {area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height};
}

void OverlayRoute::layoutCard()
{
    const QRect r = cardRect();
    if (m_card->geometry() != r)
        m_card->setGeometry(r);
}

void OverlayRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor barrier = kBarrier;
    barrier.setAlphaF(barrier.alphaF() * float(m_transition));
    p.fillRect(rect(), barrier);
}

void OverlayRoute::mousePressEvent(QMouseEvent *event)
{
    m_pressOnBarrier = !m_card->geometry().contains(event->position().toPoint());
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent *event)
{
    const bool outside = !m_card->geometry().contains(event->position().toPoint());
    if (m_pressOnBarrier && outside && event->button() == Qt::LeftButton)
        dismiss();
    m_pressOnBarrier = false;
    event->accept();
}

void OverlayRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isOpen()) {
        dismiss();
        return;
    }
    event->accept();  // keys stop here: nothing beneath the barrier hears them
}

bool OverlayRoute::focusNextPrevChild(bool next)
{
    // Tab cycles through the route's own controls only.
    QList<QWidget *> chain;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : -1) + n) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OverlayRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_navigator && event->type() == QEvent::Resize) {
        setGeometry(m_navigator->rect());
    } else if (watched == m_card) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            // Content rebuilt while open may bring a scrolled part of its own.
            overlayClearScrollFills(m_card);
            layoutCard();
            break;
        case QEvent::MouseButtonPress:
            if (m_options.kind == OverlayKind::sheet && isOpen())
                startDrag(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseMove:
            if (m_dragFrom)
                dragTo(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragFrom)
                endDrag();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayRoute::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void OverlayRoute::startDrag(const QPoint &globalPos)
{
    m_dragFrom = globalPos;
    m_dragOffset = 0;
}

void OverlayRoute::dragTo(const QPoint &globalPos)
{
    m_dragOffset = std::max(0, globalPos.y() - m_dragFrom->y());
    layoutCard();
}

void OverlayRoute::endDrag()
{
    m_dragFrom.reset();
    // Pulled down past half its height, the sheet goes; otherwise it settles back.
    if (m_dragOffset > m_card->height() / 2.0) {
        dismiss();
    } else {
        m_dragOffset = 0;
        layoutCard();
    }
}
