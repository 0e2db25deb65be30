/*
 * Lays out a shared frame for forms: a brand half and a scrolling half whose column stacks the
 * language switcher, an optional logo, title, subtitle and the caller's form. The texts live only
 * in the two labels, so the setters and getters go straight to them. The logo's visibility is
 * worked out again at construction, on resize and on show.
 */
#include "features/auth/ui/auth_scaffold.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/language_switcher.h"
#include "features/auth/ui/app_logo.h"
#include "features/auth/ui/brand_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *styledLabel(qreal px, int weight, const QColor &color)
{
    auto *label = new QLabel;
    label->setFont(AppText::font(px, weight));
    // name() gives #RRGGBB, so an alpha in `color` is not carried over.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The children start without a parent; the layouts and the scroll area adopt them below, and the
// frame then deletes them with itself.
AuthScaffold::AuthScaffold(const QString &title, const QString &subtitle, QWidget *form, QWidget *parent)
    : QWidget(parent), m_brand(new BrandPanel), m_scroll(new QScrollArea), m_column(new QWidget),
      m_switcher(new LanguageSwitcher(false)), m_phoneLogo(new AppLogo(64)),
      m_title(styledLabel(26, 700, AppColors::text)), m_subtitle(styledLabel(15, 400, AppColors::slate)), m_form(form)
{
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_subtitle->setObjectName(QStringLiteral("authSubtitle"));
    m_title->setText(title);
    m_subtitle->setText(subtitle);

    m_column->setObjectName(QStringLiteral("authFormColumn"));
    m_column->setMaximumWidth(kColumnWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(0);
    // Trailing and leading follow the layout direction, so the switcher and the logo swap sides in
    // a right-to-left interface.
    column->addWidget(m_switcher, 0, Qt::AlignTrailing);
    column->addSpacing(24);
    column->addWidget(m_phoneLogo, 0, Qt::AlignLeading);
    column->addSpacing(12);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_subtitle);
    column->addSpacing(24);
    column->addWidget(m_form);

    // The column is centred in its half and scrolls when the window is too short for it.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("authFormHolder"));
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 0, 24, 0);
    centre->addStretch(1);
    // Stretch 100 against 1 and 1 gives the column nearly all the width until its maximum stops
    // it. With 840 pixels inside the margins it gets 440 and the side stretches about 200 each.
    centre->addWidget(m_column, 100);
    centre->addStretch(1);
    auto *middle = new QWidget;
    auto *vertical = new QVBoxLayout(middle);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->addStretch(1);
    vertical->addWidget(holder);
    vertical->addStretch(1);
    m_scroll->setWidget(middle);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *halves = new QHBoxLayout(this);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    halves->addWidget(m_brand, 1);
    halves->addWidget(m_scroll, 1);
    m_brand->setMinimumWidth(0);
    // Ignored makes the layout disregard both halves' size hints, so the equal stretch factors
    // alone decide: a 1000-pixel frame splits into 500 and 500, however long the texts are.
    m_brand->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Comes after the logo has been given a parent: setVisible(true) on a parentless widget would
    // open it as a window of its own.
    updatePhoneLayout();
}

void AuthScaffold::setTitle(const QString &title)
{
    m_title->setText(title);
}

void AuthScaffold::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

QString AuthScaffold::title() const
{
    return m_title->text();
}

QString AuthScaffold::subtitle() const
{
    return m_subtitle->text();
}

void AuthScaffold::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updatePhoneLayout();
}

void AuthScaffold::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updatePhoneLayout();
}

void AuthScaffold::updatePhoneLayout()
{
    m_phoneLogo->setVisible(isPhone(this));
}
