#include "features/onboarding/ui/step_frame.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/async_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *stepFrameLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

} // namespace

StepFrame::StepFrame(Params params, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("stepColumn"));
    column->setMaximumWidth(maxColumnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(0);

    layout->addWidget(stepFrameLabel(params.title, AppText::font(26, 700), AppColors::text));
    layout->addSpacing(6);
    layout->addWidget(stepFrameLabel(params.subtitle, AppText::font(15), AppColors::muted));
    layout->addSpacing(24);
    if (params.body)
        layout->addWidget(params.body);

    if (params.action) {
        layout->addSpacing(28);
        auto *actionRow = new QHBoxLayout;
        actionRow->setContentsMargins(0, 0, 0, 0);
        // The row mirrors with the layout direction, so the box sits at the end side in both.
        actionRow->addStretch(1);
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("stepActionBox"));
        box->setFixedWidth(actionWidth);
        auto *boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        params.action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        boxLayout->addWidget(params.action);
        actionRow->addWidget(box);
        layout->addLayout(actionRow);
    }
    layout->addStretch(1);

    // The column keeps its width up to the maximum and is centred; the holder takes the rest.
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    // The column takes nearly all the width up to its maximum; beyond it the two equal margins
    // share the rest, which keeps it centred.
    centring->addStretch(1);
    centring->addWidget(column, 1000);
    centring->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("stepScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);
}
