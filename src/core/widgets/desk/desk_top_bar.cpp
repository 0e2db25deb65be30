/*
 * Lays out a white bar: a fixed-height row with back button, icon, titles and actions, and an
 * optional widget under it. The back button and the subtitle label are built in every case and
 * then shown or hidden, so later changes need no new layout. Whether back is shown can change
 * after construction, so refreshBack() runs again on show and on a change of parent or layout
 * direction.
 */
#include "core/widgets/desk/desk_top_bar.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/page_navigator.h"
#include "core/widgets/icon_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

DeskTopBar::DeskTopBar(Params params, QWidget *parent) : QWidget(parent), m_back(params.back)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    // The 1 px at the bottom is kept free for the hairline from paintEvent(), which child widgets
    // would otherwise cover. Without a bottom widget the bar is 56 + 1 = 57 px high.
    column->setContentsMargins(0, 0, 0, 1);
    column->setSpacing(0);

    auto *main = new QWidget(this);
    main->setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);

    m_backButton = new QToolButton(main);
    AppButtons::icon(m_backButton);
    m_backButton->hide();
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        // The page may refuse (unsaved work): that is the navigator's and the page's business.
        if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->maybePop();
    });
    row->addWidget(m_backButton);

    row->addWidget(new IconTile({params.icon, AppColors::brand, AppColors::tealTrack, Radii::controlR, 18, 32}, main));
    row->addSpacing(12);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new ElidedLabel(params.title, main);
    m_title->setFont(AppText::font(16, 700));
    m_title->setTextColor(AppColors::text);
    titles->addWidget(m_title);
    m_subtitle = new ElidedLabel(params.subtitle.value_or(QString()), main);
    m_subtitle->setFont(AppText::font(12));
    m_subtitle->setTextColor(AppColors::faint);
    m_subtitle->setVisible(params.subtitle.has_value());
    titles->addWidget(m_subtitle);
    // The titles take the spare width, which pushes the actions to the end.
    row->addLayout(titles, 1);

    for (QWidget *action : params.actions) {
        row->addSpacing(8);
        row->addWidget(action);
    }
    column->addWidget(main);
    if (params.bottom)
        column->addWidget(params.bottom);
    refreshBack();
}

bool DeskTopBar::showsBack() const
{
    // isHidden() reads the button's own flag, so the answer holds even while the bar is not on
    // screen, when isVisible() would be false.
    return !m_backButton->isHidden();
}

QString DeskTopBar::title() const
{
    return m_title->text();
}

void DeskTopBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

std::optional<QString> DeskTopBar::subtitle() const
{
    // The hidden flag, not the text, marks a missing subtitle: one set to an empty string keeps
    // its line and comes back as an empty string, not as none.
    return m_subtitle->isHidden() ? std::nullopt : std::optional(m_subtitle->text());
}

void DeskTopBar::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
}

void DeskTopBar::refreshBack()
{
    // Without `back` in the params no navigator is looked up and the button stays hidden.
    const PageNavigator *navigator = m_back ? PageNavigator::of(this) : nullptr;
    m_backButton->setVisible(navigator && navigator->canPop());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_backButton->setIcon(AppIcons::icon(rtl ? AppIcons::arrowForward : AppIcons::arrowBack, AppColors::slate));
}

void DeskTopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::white);
    p.fillRect(QRect(0, height() - 1, width(), 1), AppColors::hairline);
}

void DeskTopBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page joins its stack before it is shown, so the answer is known by now.
    refreshBack();
}

void DeskTopBar::changeEvent(QEvent *event)
{
    // Qt sends ParentChange only to the widget that was moved itself; when an ancestor moves, the
    // next showEvent() brings the button up to date.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::ParentChange)
        refreshBack();
    QWidget::changeEvent(event);
}
