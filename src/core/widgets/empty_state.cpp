/*
 * Builds a centred column of icon tile, title, optional message and optional button inside a
 * scroll area. The whole tree is made once in the constructor, and later calls only change the
 * text of labels that already exist, so a message cannot be added afterwards. m_defaultTitle
 * remembers whether the title is the localized default: a change of locale rewrites only that one,
 * and setTitle ends it for good.
 */
#include "core/widgets/empty_state.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/texts.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Tile final : public QWidget
{
public:
    Tile(char16_t glyph, QWidget *parent) : QWidget(parent), m_glyph(glyph) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(AppColors::rgb(0xFBFCFD));
        // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole
        // pixels and inside the 48 px tile.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        // Glyphs as drawn, never mirrored: the caller picks the one for the direction.
        p.setLayoutDirection(Qt::LeftToRight);
        p.setFont(AppIcons::font(24));
        p.setPen(AppColors::slate);
        p.drawText(rect(), Qt::AlignCenter, QString(QChar(m_glyph)));
    }

private:
    // One UTF-16 unit, so a glyph that needs a surrogate pair cannot be shown.
    char16_t m_glyph;
};

QLabel *centredLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Text is shown as written, even when it contains markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette p = label->palette();
    // A style without a colour of its own takes the normal text colour.
    p.setColor(QPalette::WindowText, style.color.value_or(AppColors::text));
    label->setPalette(p);
    return label;
}

} // namespace

EmptyState::EmptyState(Params params, QWidget *parent)
    : QScrollArea(parent), m_icon(params.icon), m_defaultTitle(!params.title), m_action(params.action)
{
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's size but not below its own minimum, which is when scrolling
    // starts. Until then the stretches above and below share the spare height.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    // Long text wraps to the width instead of scrolling sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);

    auto *content = new QWidget(page);
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Tile(m_icon, content), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    const AppTextTheme text = AppText::theme(true);
    // The view may not be in its final screen yet, so a default title read here can be replaced in
    // changeEvent.
    const QString titleText = params.title.value_or(WidgetsTexts(l10nOf(this)).emptyStateTitle());
    m_title = centredLabel(titleText, text.titleMedium, content);
    column->addWidget(m_title);
    if (params.message) {
        column->addSpacing(4);
        m_message = centredLabel(*params.message, text.bodySmall, content);
        column->addWidget(m_message);
    }
    if (m_action) {
        column->addSpacing(16);
        // The layout makes the button a child of the content, so it is deleted with this view.
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    // Centred by stretches, not by alignment: an aligned item is given its height for the
    // layout's whole width, so wrapped lines at the narrower content width were cut off.
    auto *band = new QHBoxLayout;
    band->setContentsMargins(0, 0, 0, 0);
    band->addStretch(1);
    // The large factor gives the content nearly all the width until it reaches its maximum. In a
    // band of 760 it stops at 360 and each side takes 200.
    band->addWidget(content, 1000);
    band->addStretch(1);
    outer->addLayout(band);
    outer->addStretch(1);
    // The layout must be in place before this call, and the background is switched off after it,
    // because setWidget turns it on.
    setWidget(page);
    // The scroll area paints its content's background by default: let the card show through.
    page->setAutoFillBackground(false);
}

void EmptyState::setTitle(const QString &title)
{
    // The title is now the caller's, so a later language change leaves it alone and the caller
    // must translate it.
    m_defaultTitle = false;
    m_title->setText(title);
}

void EmptyState::setMessage(const QString &message)
{
    // Without a message at construction there is no label, and the call does nothing.
    if (m_message)
        m_message->setText(message);
}

QString EmptyState::title() const
{
    return m_title->text();
}

QString EmptyState::message() const
{
    return m_message ? m_message->text() : QString();
}

void EmptyState::changeEvent(QEvent *event)
{
    // The default title follows the language of the screen it ends up in.
    if (event->type() == QEvent::LocaleChange && m_defaultTitle)
        m_title->setText(WidgetsTexts(l10nOf(this)).emptyStateTitle());
    QScrollArea::changeEvent(event);
}
