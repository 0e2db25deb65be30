/*
 * Builds the labels and buttons the steps put in their forms, and swaps a step's body content
 * without touching the frame around it. The factories return widgets with no parent, so the layout
 * or widget a caller puts them in takes ownership. A Body needs create() before its widget() is
 * placed in a frame, and swap() after that for each redraw.
 */
#include "features/onboarding/ui/step_parts.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace StepParts {

QLabel *heading(const QString &text, int px)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(px, 700));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::text)));
    return label;
}

QLabel *note(const QString &text, const QColor &color, int px, int weight)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(px, weight));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    return label;
}

QPushButton *outlined(const QString &text, char16_t glyph, const QString &scriptName)
{
    auto *button = new QPushButton(text);
    button->setIcon(AppIcons::icon(glyph, AppColors::brand));
    AppButtons::secondary(button);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    ScriptName::set(button, scriptName);
    return button;
}

QPushButton *filled(const QString &text, char16_t glyph, const QString &scriptName)
{
    auto *button = new QPushButton(text);
    button->setIcon(AppIcons::icon(glyph, AppColors::white));
    AppButtons::confirm(button);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    ScriptName::set(button, scriptName);
    return button;
}

// The absolute flag stops Qt from mirroring left and right by layout direction, so `rtl` alone
// decides the side.
void alignToStart(QLabel *label, bool rtl)
{
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
}

AsyncButton *primary(const QString &label, char16_t glyph, AsyncButton::Action action, const QString &scriptName)
{
    AsyncButton::Params params;
    params.label = label;
    params.icon = glyph;
    params.onPressed = std::move(action);
    auto *button = new AsyncButton(std::move(params));
    ScriptName::set(button, scriptName);
    return button;
}

bool shown(const QPointer<QWidget> &step)
{
    return !Layers::isClosed(step);
}

void Body::create()
{
    m_holder = new QWidget;
    m_layout = new QVBoxLayout(m_holder);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_content = nullptr;
}

// Takes ownership of `content` on both paths: it is either deleted here or handed to the layout.
void Body::swap(QWidget *content)
{
    // The pointer is null before create() and again once the holder has been destroyed, for
    // example when a load finishes after its step is gone.
    if (!m_layout) {
        delete content;
        return;
    }
    if (m_content) {
        // Hidden at once so old and new never show together, but deleted only from the event loop:
        // a button inside the old content can then trigger the swap from its own click.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content);
}

} // namespace StepParts
