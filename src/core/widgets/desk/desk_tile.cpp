/*
 * Draws a clickable card: icon tile, title, optional subtitle and chevron in a row, over a base
 * class that handles hovering. Pointer and keyboard are two routes to one callback. A left press
 * sets a flag that the release checks, while Return, Enter or Space acts at once; both end in
 * tap(), which does nothing without a callback.
 */
#include "core/widgets/desk/desk_tile.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One glyph in every language, drawn as it is: the left-pointing chevron.
class Chevron final : public QWidget
{
public:
    explicit Chevron(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chevron"));
        setFixedSize(20, 20);
        // Clicks fall through to the tile beneath, so the chevron is part of its press area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The glyph as drawn, never mirrored by the text direction.
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(AppIcons::font(20));
        p.setPen(AppColors::faint);
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(AppIcons::chevronLeft)));
    }
};

} // namespace

DeskTile::DeskTile(Params params, QWidget *parent) : HoverLift(true, parent), m_onTap(std::move(params.onTap))
{
    setFixedHeight(height);
    // The cap holds for a tile used alone; DeskTileGroup lifts it and lets its grid set the width.
    setMaximumWidth(maxWidth);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(params.title);
    AppButtons::ring(this, Radii::cardR);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(12);
    row->addWidget(new IconTile({params.icon, params.color, AppColors::withOpacity(params.color, 0.12), Radii::cardR, 20},
                                this));
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // This stretch and its twin below centre the text in the fixed height, with or without a
    // subtitle.
    column->addStretch(1);
    auto *title = new ElidedLabel(params.title, this);
    title->setFont(AppText::font(14, 700));
    title->setTextColor(AppColors::text);
    column->addWidget(title);
    if (params.subtitle) {
        auto *subtitle = new ElidedLabel(*params.subtitle, this);
        subtitle->setMaxLines(2);
        subtitle->setFont(AppText::font(12));
        subtitle->setTextColor(AppColors::slate);
        column->addWidget(subtitle);
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(new Chevron(this));
}

void DeskTile::paintEvent(QPaintEvent *event)
{
    // The base goes first so the tint lies over its surface; child widgets paint after their
    // parent, so text and icon stay untinted.
    HoverLift::paintEvent(event);
    if (!isHovered())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::line);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radii::cardR - 1, Radii::cardR - 1);
}

void DeskTile::mousePressEvent(QMouseEvent *event)
{
    // Another button pressed meanwhile clears the flag: left down, right down, left up is not a
    // tap.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DeskTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile cancels the tap. Qt still delivers it here, as the widget that
    // took the press keeps the mouse until then.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped)
        tap();
}

void DeskTile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key taps once; its repeats are accepted but do nothing.
        if (!event->isAutoRepeat())
            tap();
        event->accept();
        return;
    default:
        HoverLift::keyPressEvent(event);
    }
}

void DeskTile::tap()
{
    if (m_onTap)
        m_onTap();
}
