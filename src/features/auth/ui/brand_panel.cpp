/*
 * Paints a diagonal gradient and sets a logo, a name, a tagline and three ticked lines over it.
 * The constructor creates the labels empty and retranslate() fills them, once at the end of
 * construction and again on a locale change, so a language switch replaces texts without
 * rebuilding widgets.
 */
#include "features/auth/ui/brand_panel.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "features/auth/ui/app_logo.h"
#include "features/auth/ui/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(qreal px, int weight, const QColor &color)
{
    auto *label = new QLabel;
    label->setFont(AppText::font(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // The transparent background lets the gradient from paintEvent() show behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    label->setWordWrap(true);
    return label;
}

} // namespace

BrandPanel::BrandPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brandPanel"));
    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(new AppLogo(72), 0, Qt::AlignLeading);
    column->addSpacing(8);
    m_name = textLabel(40, 700, Qt::white);
    m_tagline = textLabel(20, 700, kLightTeal);
    column->addWidget(m_name);
    column->addWidget(m_tagline);
    column->addSpacing(18);
    // The three labels kept in m_points pair by index with the three texts listed in
    // retranslate(); a fourth row would need a fourth text there, or points.at(i) would run past
    // the list.
    for (int i = 0; i < 3; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *check = new QLabel;
        // Rendered once, at the pixel ratio the panel reports during construction.
        check->setPixmap(AppIcons::pixmap(AppIcons::checkCircle, 22, kLightTeal, devicePixelRatioF()));
        check->setStyleSheet(QStringLiteral("background: transparent;"));
        auto *text = textLabel(16, 400, Qt::white);
        m_points << text;
        row->addWidget(check, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
    }

    // Centred vertically, aligned to the start edge.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(48, 32, 48, 32);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
    retranslate();
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    // Top-right to bottom-left in both text directions: the panel is a picture, not text.
    QPainter painter(this);
    // The end points are taken from the current size on each paint, so the gradient still runs
    // corner to corner after a resize. At the panel's centre the colour is halfway, about (15,
    // 125, 120).
    QLinearGradient gradient(QPointF(width(), 0), QPointF(0, height()));
    gradient.setColorAt(0, kGradientStart);
    gradient.setColorAt(1, kGradientEnd);
    painter.fillRect(rect(), gradient);
}

void BrandPanel::changeEvent(QEvent *event)
{
    // Qt sends LocaleChange for an inherited locale as well as for one set on the panel itself.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

void BrandPanel::retranslate()
{
    const AuthTexts texts(l10nOf(this));
    m_name->setText(texts.authBrandName());
    m_tagline->setText(texts.authBrandTagline());
    const QStringList points{texts.authBrandPoint1(), texts.authBrandPoint2(), texts.authBrandPoint3()};
    for (int i = 0; i < m_points.size(); ++i)
        m_points[i]->setText(points.at(i));
}
