/*
 * Paints an on/off switch by hand and builds a settings line around one. AppSwitch leaves its
 * checked state, clicks and keys to QAbstractButton and only draws the result. SwitchRow keeps no
 * state either: it reads and sets its switch and passes on that switch's toggled signal, whether
 * the change came from the switch, the line or setChecked.
 */
#include "core/widgets/app_switch.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

AppSwitch::AppSwitch(QWidget *parent) : QAbstractButton(parent)
{
    // Without this, isChecked would stay false and toggle would do nothing.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppSwitch::sizeHint() const
{
    return {kWidth, kHeight};
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 40 x 24 the track is 38 x 18, from x = 1 to 39, and the knob is 18 - 4 = 14 wide. It
    // starts at x = 3 on the left or 39 - 2 - 14 = 23 on the right.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor fill = isChecked() ? AppColors::brand : AppColors::borderHover;
    if (!isEnabled())
        fill.setAlphaF(0.45);
    painter.setPen(hasFocus() ? QPen(AppColors::deepTeal, 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    // The knob sits at the end edge when on, mirrored in right-to-left.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal x = atRight ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

SwitchRow::SwitchRow(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setFont(AppText::font(14, 600));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::text)));
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(AppText::font(12));
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_switch = new AppSwitch(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &AppSwitch::toggled, this, &SwitchRow::toggled);
    setTexts(title, subtitle);
}

bool SwitchRow::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchRow::setChecked(bool on)
{
    m_switch->setChecked(on);
}

void SwitchRow::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // A hidden label takes no room in the layout, so the title alone is centred against the
    // switch.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void SwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click on the switch is accepted there and does not reach the line, so it flips once, not
    // twice. Releasing outside the line cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_switch->isEnabled())
        m_switch->toggle();
    QWidget::mouseReleaseEvent(event);
}
