#include "core/widgets/async_button.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kbd.h"
#include "core/widgets/spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>

namespace {
constexpr int kAsyncButtonPadX = 16;
constexpr int kIconGap = 8;
constexpr int kShortcutGap = 10;
constexpr int kButtonIconPx = 18;
} // namespace

AsyncButton::AsyncButton(Params params, QWidget *parent) : QPushButton(parent), m_params(std::move(params))
{
    if (m_params.color)
        AppButtons::filled(this, *m_params.color, m_params.color->darker(112));
    else
        AppButtons::confirm(this);
    setSizePolicy(m_params.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The content is laid out by hand rather than as the button's own text, so the label can
    // be cut with an ellipsis and a key cap can follow it; a stack swaps it for the spinner.
    auto *stack = new QStackedLayout(this);
    m_content = new QWidget(this);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(kAsyncButtonPadX, 0, kAsyncButtonPadX, 0);
    row->setSpacing(0);
    row->addStretch(1);
    if (m_params.icon) {
        m_icon = new QLabel(m_content);
        drawIcon();
        row->addWidget(m_icon);
        row->addSpacing(kIconGap);
    }
    m_label = new ElidedLabel(m_params.label, m_content);
    m_label->setFont(AppText::font(14, 600));
    // Inside a button the style sheet's palette wins over a plain palette: say it as rules,
    // with the disabled button's faint text.
    m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: %2; }")
                               .arg(AppColors::css(AppColors::white), AppColors::css(AppColors::faint)));
    row->addWidget(m_label, 0);
    if (m_params.shortcut) {
        row->addSpacing(kShortcutGap);
        row->addWidget(new Kbd(*m_params.shortcut, true, m_content));
    }
    row->addStretch(1);
    stack->addWidget(m_content);

    auto *spinnerBox = new QWidget(this);
    spinnerBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *centre = new QHBoxLayout(spinnerBox);
    centre->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(spinnerSize, 2.5, AppColors::white, spinnerBox);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);
    stack->setCurrentWidget(m_content);

    setAccessibleName(m_params.label);
    setEnabled(bool(m_params.onPressed));
    connect(this, &QPushButton::clicked, this, &AsyncButton::press);
}

void AsyncButton::setOnPressed(Action action)
{
    m_params.onPressed = std::move(action);
    setEnabled(bool(m_params.onPressed));
}

void AsyncButton::drawIcon()
{
    m_icon->setPixmap(AppIcons::pixmap(AppIcons::alongLine(*m_params.icon, layoutDirection()), kButtonIconPx,
                                       AppColors::white, devicePixelRatioF()));
}

void AsyncButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Made before it stands in its window, the button may have been drawn for another direction.
    if (event->type() == QEvent::LayoutDirectionChange && m_icon)
        drawIcon();
}

void AsyncButton::setLabel(const QString &label)
{
    m_params.label = label;
    m_label->setText(label);
    setAccessibleName(label);
    updateGeometry();
}

QSize AsyncButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const QSize content = m_content->sizeHint();
    return {std::max(base.width(), content.width()), std::max(base.height(), 40)};
}

QSize AsyncButton::minimumSizeHint() const
{
    return {2 * kAsyncButtonPadX + spinnerSize, std::max(QPushButton::minimumSizeHint().height(), 40)};
}

void AsyncButton::press()
{
    if (m_busy || !m_params.onPressed)
        return;
    run();
}

QCoro::Task<> AsyncButton::run()
{
    QPointer<AsyncButton> self(this);
    setBusy(true);
    // Held by value: the button may go away, or get a new action, while this one runs.
    const Action action = m_params.onPressed;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // A button removed meanwhile reports nothing.
    if (!self)
        co_return;
    if (failure)
        showError(this, failure);
    if (self)
        setBusy(false);
}

void AsyncButton::setBusy(bool busy)
{
    m_busy = busy;
    static_cast<QStackedLayout *>(layout())->setCurrentIndex(busy ? 1 : 0);
}
