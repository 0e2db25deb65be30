#include "core/widgets/state_switcher.h"

#include "core/theme/motion.h"

#include <QPainter>
#include <QVBoxLayout>

// The cross-fade is drawn from pictures of the two views over a picture of what lies behind
// them, rather than with opacity effects on the live views: the switcher sits inside cards
// that draw their shadows with a graphics effect, and Qt cannot nest pixmap effects. The live
// new view waits under the pictures and takes over when the fade ends.
class StateSwitcher::Fade final : public QWidget
{
public:
    explicit Fade(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void start(QPixmap behind, QPixmap outgoing, QPixmap incoming)
    {
        m_behind = std::move(behind);
        m_outgoing = std::move(outgoing);
        m_incoming = std::move(incoming);
        m_t = 0;
        setGeometry(parentWidget()->rect());
        raise();
        show();
        update();
    }

    void setProgress(qreal t)
    {
        m_t = t;
        update();
    }

    void stop()
    {
        hide();
        m_behind = m_outgoing = m_incoming = QPixmap();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, m_behind);
        p.setOpacity(1 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(m_t));
        p.drawPixmap(0, 0, m_outgoing);
        p.setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_t));
        p.drawPixmap(0, 0, m_incoming);
    }

private:
    QPixmap m_behind;
    QPixmap m_outgoing;
    QPixmap m_incoming;
    qreal m_t = 0;
};

StateSwitcher::StateSwitcher(QWidget *parent)
    : QWidget(parent), m_fadeView(new Fade(this)), m_fade(new Motion(durationMs, this))
{
    connect(m_fade, &Motion::changed, m_fadeView, &Fade::setProgress);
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
    QWidget *previousLayer = previous ? m_layers.value(previous) : nullptr;
    const bool fade = previous && child && key != m_key && previous != child && isVisible() && !size().isEmpty();
    m_key = key;
    m_current = child;

    QPixmap outgoing, behind;
    if (fade) {
        outgoing = previousLayer->grab();
        previousLayer->hide();
        m_outgoing = previous;
        // What shows through while both views are faint: whatever is painted behind.
        if (QWidget *parent = parentWidget())
            behind = parent->grab(geometry());
    } else if (previousLayer && previous != child) {
        previousLayer->hide();
    }
    if (child) {
        QWidget *layer = layerOf(child);
        layer->show();
        layer->raise();
        if (QLayout *box = layer->layout())
            box->activate();
    }
    if (fade) {
        m_fadeView->start(behind, outgoing, m_layers.value(child)->grab());
        m_fade->jumpTo(0);
        m_fade->forward();
    }
    updateGeometry();
}

bool StateSwitcher::isFading() const
{
    return m_fade->isRunning();
}

void StateSwitcher::settle()
{
    m_fadeView->stop();
    m_outgoing = nullptr;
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
    if (m_fadeView->isVisible())
        m_fadeView->setGeometry(rect());
}
