/*
 * Draws a logo above a spinner, both centred across the page; the equal stretches before and after
 * them keep the pair in the middle whatever the window's height.
 */
#include "features/auth/ui/splash_page.h"

#include "core/theme/app_colors.h"
#include "core/widgets/spinner.h"
#include "features/auth/ui/app_logo.h"

#include <QVBoxLayout>

SplashPage::SplashPage(QWidget *parent)
    : QWidget(parent), m_spinner(new Spinner(kSpinnerSize, 3, AppColors::brand))
{
    setObjectName(QStringLiteral("splashPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new AppLogo(kLogoHeight), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}
