/*
 * Shows the languages as a row of exclusive buttons and passes the user's choice on. The work of
 * painting is split: the switcher draws outline, gaps and fills, and each segment draws its text
 * and focus frame on top, so a segment whose state changes must repaint its parent. A click goes
 * through choose(), which announces the code and then hands it to the locale cubit if there is
 * one. The checked segment is brought in line by refresh(), from the cubit or else from the
 * widget's own locale.
 */
#include "core/widgets/language_switcher.h"

#include "core/l10n/app_language.h"
#include "core/l10n/locale_cubit.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/script_name.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal kSegmentTextPx = 13;

// One segment: its language's name written in that language's direction. The switcher
// paints the fills (tinted while chosen, faint under the pointer) inside its rounded outline.
class Segment final : public QAbstractButton
{
public:
    Segment(const AppLanguage &language, bool wide, QWidget *parent)
        : QAbstractButton(parent), m_code(language.code), m_padX(wide ? 16 : 10), m_height(wide ? 40 : 32)
    {
        setText(wide ? language.nativeName : language.shortName);
        setCheckable(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setLayoutDirection(language.isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
        setFont(AppText::font(kSegmentTextPx, 600));
        setAccessibleName(text());
    }

    const QString &code() const { return m_code; }

    QSize sizeHint() const override
    {
        // A compact label 40.2 px wide gives 41 + 2 * 10 = 61 px by 32; rounding up keeps the last
        // glyph from being cut.
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2 * m_padX, m_height};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(isChecked() ? AppColors::deepTeal : AppColors::slate);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(layoutDirection());
        p.drawText(QRectF(rect()), text(), option);
        if (hasFocus()) {
            p.setPen(QPen(AppColors::withOpacity(AppColors::brand, 0.55), 2));
            // A 2-px pen reaches 1 px to each side of its line, so the inset keeps the whole frame
            // inside the segment.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

    bool event(QEvent *event) override
    {
        // The hover fill is painted by the switcher, so repainting the segment alone would not be
        // enough to ask for.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            parentWidget()->update();
        return QAbstractButton::event(event);
    }

    void checkStateSet() override { parentWidget()->update(); }

private:
    QString m_code;
    int m_padX;
    int m_height;
};

} // namespace

LanguageSwitcher::LanguageSwitcher(bool wide, QWidget *parent) : QWidget(parent), m_wide(wide)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    auto *group = new QButtonGroup(this);
    // Checking one segment unchecks the others, and clicking the chosen one again leaves it
    // chosen.
    group->setExclusive(true);
    for (const AppLanguage &language : AppLanguage::all()) {
        auto *segment = new Segment(language, wide, this);
        group->addButton(segment);
        row->addWidget(segment);
        m_segments.append(segment);
        const QString code = language.code;
        ScriptName::set(segment, QStringLiteral("language:") + code);
        connect(segment, &QAbstractButton::clicked, this, [this, code] { choose(code); });
    }
    // Connected last because refresh() goes over the segments, which must exist by then.
    followHolder<LocaleCubit>(this, &AppScope::localeCubit, [this](LocaleCubit *locale) {
        m_locale = locale;
        refresh();
    });
}

QString LanguageSwitcher::current() const
{
    for (QAbstractButton *segment : m_segments) {
        // The cast holds because the constructor puts nothing but Segment objects in the list.
        // With none checked the result is an empty string.
        if (segment->isChecked())
            return static_cast<Segment *>(segment)->code();
    }
    return {};
}

void LanguageSwitcher::refresh()
{
    // The application's language when it is known, else the language this widget is shown in.
    const QString code = m_locale ? m_locale->language().code : languageOf(locale()).code;
    // An exclusive group ignores unchecking its checked button; that one goes off when the new one
    // is checked. If no code matches, the earlier choice therefore stays. setChecked() does not
    // emit clicked, so this never leads back to choose().
    for (QAbstractButton *segment : m_segments)
        segment->setChecked(static_cast<Segment *>(segment)->code() == code);
    update();
}

void LanguageSwitcher::choose(const QString &code)
{
    // Listeners hear of the choice before the cubit is set. Without a cubit the click has already
    // checked its segment, so refresh() puts the mark back on the language of the widget's locale.
    Q_EMIT chosen(code);
    if (m_locale)
        m_locale->set(code);
    else
        refresh();
}

void LanguageSwitcher::paintEvent(QPaintEvent *)
{
    // One outline around the segments, with hairlines between them (the 1-px gaps).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, Radii::controlR, Radii::controlR);
    p.setClipPath(outline);
    // The border colour goes down first and the segments' fills over it; the layout's 1-px spacing
    // and margins leave it showing as the hairlines.
    p.fillRect(rect(), AppColors::border);
    for (QAbstractButton *segment : std::as_const(m_segments)) {
        const QColor fill = segment->isChecked() ? AppColors::tealTint
                            : segment->underMouse() ? AppColors::line
                                                    : AppColors::white;
        p.fillRect(segment->geometry(), fill);
    }
    // The outline is stroked without the clip, which runs along its middle and would cut off the
    // outer half of the line.
    p.setClipping(false);
    p.setPen(QPen(AppColors::border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

void LanguageSwitcher::changeEvent(QEvent *event)
{
    // With a cubit known, the widget's own locale does not decide the choice and its change is
    // ignored.
    if (event->type() == QEvent::LocaleChange && !m_locale)
        refresh();
    QWidget::changeEvent(event);
}
