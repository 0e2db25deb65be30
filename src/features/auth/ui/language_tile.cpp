/*
 * Draws a selectable row as a custom button, with labels for the mark and texts and a painted
 * rounded frame behind them. A click only calls the callback; the look changes when the owner
 * calls setSelected(), which swaps the mark at once and sends the tween towards 0 or 1. Each tween
 * change schedules a repaint, and paintEvent() derives the fill, border colour and border width
 * from that single value.
 */
#include "features/auth/ui/language_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/script_name.h"
#include "core/widgets/tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The tween starts at the end value that fits `selected`, so a new tile appears in its final look
// without animating.
LanguageTile::LanguageTile(AppLanguage language, bool selected, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_language(std::move(language)), m_selected(selected), m_mark(new QLabel),
      m_name(new QLabel), m_hint(new QLabel),
      m_tween(new Tween(kMotionMs, QEasingCurve::OutCubic, selected ? 1 : 0, this))
{
    ScriptName::set(this, QStringLiteral("languageTile_%1").arg(m_language.code));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Set explicitly, so the direction and the locale below are not inherited from the parent and
    // stay put when the interface language changes.
    setLayoutDirection(m_language.isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(m_language.locale);
    setAccessibleName(m_language.nativeName);

    m_name->setText(m_language.nativeName);
    m_name->setFont(AppText::font(19, 700));
    m_name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::text.name()));
    m_hint->setText(m_language.hint);
    m_hint->setFont(AppText::font(13.5, 400));
    m_hint->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::slate.name()));
    m_hint->setWordWrap(true);
    // Mouse events pass through the labels to the button; otherwise presses on the text might not
    // count as clicks on the tile.
    for (QLabel *label : {m_mark, m_name, m_hint})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_hint);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    refreshMark();
    connect(m_tween, &Tween::changed, this, qOverload<>(&QWidget::update));
    // The callback moves into the connection and may be empty: calling an empty std::function
    // would throw, hence the test.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void LanguageTile::setSelected(bool selected)
{
    // An owner may set every tile on each refresh; tiles whose state is unchanged stop here and do
    // not restart their tween.
    if (m_selected == selected)
        return;
    m_selected = selected;
    refreshMark();
    m_tween->to(selected ? 1 : 0);
}

QSize LanguageTile::sizeHint() const
{
    // Takes the larger hint in each dimension, so the tile asks for at least the room its row
    // layout needs.
    return QAbstractButton::sizeHint().expandedTo(layout()->sizeHint());
}

void LanguageTile::refreshMark()
{
    const QColor colour = m_selected ? AppColors::brand : AppColors::faint;
    m_mark->setPixmap(AppIcons::pixmap(m_selected ? AppIcons::radioChecked : AppIcons::radioUnchecked, 24, colour,
                                       devicePixelRatioF()));
}

void LanguageTile::paintEvent(QPaintEvent *)
{
    const qreal t = m_tween->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1 pixel unselected to 2 selected. A pen straddles its path, so the
    // frame is inset by half the width: at t = 0.5 the border is 1.5 wide and the inset 0.75,
    // which keeps the outer edge inside the widget.
    const qreal borderWidth = 1 + t;
    const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath path;
    path.addRoundedRect(frame, kRadius, kRadius);
    painter.fillPath(path, AppColors::mix(AppColors::white, kSelectedFill, t));
    painter.setPen(QPen(AppColors::mix(AppColors::hairline, AppColors::brand, t), borderWidth));
    painter.drawPath(path);
    // The focus ring goes on last, over the border. Its 2-pixel pen is inset by 1 for the same
    // reason, and with no brush set the fill stays visible.
    if (hasFocus()) {
        painter.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.35), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}
