/*
 * Offers one tile per language and a button to continue. The page holds no selection of its own: a
 * tap goes to preview(), the locale cubit changes, and the watch brings refresh() back to rewrite
 * the texts and mark the matching tile. confirm() hands the final choice to the cubit and does no
 * navigation itself. The cubit is held by reference and has to outlive the page.
 */
#include "features/auth/ui/language_page.h"

#include "core/errors/uncaught.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_cubit.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/watch.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "features/auth/ui/app_logo.h"
#include "features/auth/ui/language_tile.h"
#include "features/auth/ui/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

LanguagePage::LanguagePage(LocaleCubit &locale, QWidget *parent)
    : QWidget(parent), m_locale(locale), m_heading(new QLabel(QString::fromUtf8(kHeading))), m_blurb(new QLabel), m_note(new QLabel),
      m_continue(new QPushButton)
{
    setObjectName(QStringLiteral("languagePage"));

    m_heading->setObjectName(QStringLiteral("languageHeading"));
    m_heading->setFont(AppText::font(22, 700));
    // The widget's direction may not settle the order of a line that begins with Arabic letters,
    // so the text set below is also wrapped in U+202A, which opens a left-to-right embedding, and
    // U+202C, which closes it.
    m_heading->setLayoutDirection(Qt::LeftToRight);
    m_heading->setAlignment(Qt::AlignCenter | Qt::AlignAbsolute);
    // Keeps QLabel from guessing whether the text is markup.
    m_heading->setTextFormat(Qt::PlainText);
    // Left to right whatever the interface: the Arabic half first, then the English one.
    m_heading->setText(QChar(0x202A) + QString::fromUtf8(kHeading) + QChar(0x202C));
    m_blurb->setObjectName(QStringLiteral("languageBlurb"));
    m_blurb->setFont(AppText::font(15, 400));
    m_blurb->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::slate.name()));
    m_blurb->setAlignment(Qt::AlignCenter);
    m_blurb->setWordWrap(true);
    m_note->setFont(AppText::font(13, 400));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    ScriptName::set(m_continue, QStringLiteral("languageContinue"));
    m_continue->setFixedHeight(kButtonHeight);
    m_continue->setFont(AppText::font(16, 700));
    AppButtons::confirm(m_continue);
    connect(m_continue, &QPushButton::clicked, this, &LanguagePage::confirm);

    auto *column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 32, 0, 32);
    layout->setSpacing(12);
    layout->addWidget(new AppLogo(64), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(m_heading);
    layout->addWidget(m_blurb);
    layout->addSpacing(12);
    for (const AppLanguage &language : AppLanguage::all()) {
        // A copy for the lambda to own, so a later tap does not depend on the loop variable.
        const QString code = language.code;
        // Tiles are created unselected; refresh() marks the one whose code matches the cubit's
        // language.
        auto *tile = new LanguageTile(language, false, [this, code] { preview(code); });
        m_tiles << tile;
        layout->addWidget(tile);
    }
    layout->addSpacing(12);
    layout->addWidget(m_continue);
    layout->addWidget(m_note);

    auto *middle = new QWidget;
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    // The column takes 100 of 102 shares until its maximum width: 510 pixels give it about 500,
    // while 960 give it 560 and leave about 200 on each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto *vertical = new QVBoxLayout(middle);
    vertical->addStretch(1);
    vertical->addLayout(centre);
    vertical->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidget(middle);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Hooked up last because refresh() walks m_tiles and is the only place that fills the blurb,
    // the note and the button.
    watch(&m_locale, this, &LanguagePage::refresh);
}

void LanguagePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show moves the focus; when the page is shown again, it stays where the user
    // left it.
    if (!m_focused) {
        m_focused = true;
        // Enter continues at once with the language shown.
        m_continue->setFocus(Qt::OtherFocusReason);
    }
}

void LanguagePage::keyPressEvent(QKeyEvent *event)
{
    // A key press climbs to the page only if the focused child ignored it, so a press the button
    // has handled does not confirm twice. Key_Enter is the keypad's key, Key_Return the main one.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LanguagePage::refresh()
{
    const AuthTexts texts(l10nOf(this));
    m_blurb->setText(texts.languageBlurb());
    m_continue->setText(texts.languageContinue());
    m_note->setText(texts.languageNote());
    // The marks are derived from the cubit on every refresh, so they also follow a language change
    // made elsewhere.
    const QString current = m_locale.language().code;
    for (LanguageTile *tile : m_tiles)
        tile->setSelected(tile->language().code == current);
}

void LanguagePage::preview(const QString &code)
{
    m_locale.preview(code);
}

void LanguagePage::confirm()
{
    // The cubit's confirm() is asynchronous and a plain slot cannot await it, so the task is
    // detached and runs on by itself.
    Uncaught::detach(m_locale.confirm());
}
