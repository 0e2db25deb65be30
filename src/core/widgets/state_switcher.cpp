#include "core/widgets/state_switcher.h"

#include "core/theme/motion.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

StateSwitcher::StateSwitcher(QWidget *parent) : QWidget(parent), m_fade(new Motion(durationMs, this))
{
    connect(m_fade, &Motion::changed, this, [this](qreal t) {
        const QEasingCurve in(QEasingCurve::OutCubic), out(QEasingCurve::InCubic);
        setOpacity(m_current, in.valueForProgress(t));
        setOpacity(m_outgoing, 1 - out.valueForProgress(t));
    });
    connect(m_fade, &Motion::finished, this, &StateSwitcher::settle);
}

StateSwitcher::~StateSwitcher()
{
    // The views go down with their layers after this object's own members: stop listening.
    for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
}

QWidget *StateSwitcher::layerOf(QWidget *child)
{
    if (QWidget *layer = m_layers.value(child))
        return layer;
    auto *layer = new QWidget(this);
    auto *box = new QVBoxLayout(layer);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child);
    child->show();
    layer->setGeometry(rect());
    m_layers.insert(child, layer);
    connect(child, &QObject::destroyed, this, [this, child] {
        if (QWidget *gone = m_layers.take(child))
            gone->deleteLater();
    });
    return layer;
}

void StateSwitcher::setChild(const QString &key, QWidget *child)
{
    if (child == m_current && key == m_key)
        return;
    // A switch during a fade finishes the old fade first.
    if (isFading()) {
        m_fade->stop();
        settle();
    }
    QWidget *previous = m_current;
    const bool fade = previous && child && key != m_key && previous != child;
    m_key = key;
    m_current = child;
    if (child) {
        QWidget *layer = layerOf(child);
        layer->show();
        layer->raise();
    }
    if (fade) {
        m_outgoing = previous;
        setOpacity(child, 0);
        m_fade->jumpTo(0);
        m_fade->forward();
    } else if (previous && previous != child) {
        if (QWidget *layer = m_layers.value(previous))
            layer->hide();
    }
    updateGeometry();
}

bool StateSwitcher::isFading() const
{
    return m_fade->isRunning();
}

void StateSwitcher::settle()
{
    if (m_outgoing && m_outgoing != m_current) {
        if (QWidget *layer = m_layers.value(m_outgoing)) {
            layer->hide();
            layer->setGraphicsEffect(nullptr);
        }
    }
    m_outgoing = nullptr;
    if (m_current) {
        if (QWidget *layer = m_layers.value(m_current))
            layer->setGraphicsEffect(nullptr);
    }
}

void StateSwitcher::setOpacity(QWidget *child, qreal opacity)
{
    QWidget *layer = child ? m_layers.value(child) : nullptr;
    if (!layer)
        return;
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(layer->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(layer);
        layer->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QSize StateSwitcher::sizeHint() const
{
    return m_current ? m_current->sizeHint() : QSize(0, 0);
}

QSize StateSwitcher::minimumSizeHint() const
{
    return m_current ? m_current->minimumSizeHint() : QSize(0, 0);
}

bool StateSwitcher::hasHeightForWidth() const
{
    return m_current && m_current->hasHeightForWidth();
}

int StateSwitcher::heightForWidth(int width) const
{
    return m_current ? m_current->heightForWidth(width) : 0;
}

void StateSwitcher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *layer : std::as_const(m_layers))
        layer->setGeometry(rect());
}
