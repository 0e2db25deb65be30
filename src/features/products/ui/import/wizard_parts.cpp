/*
 * Builds what surrounds the steps of an import: the painted row of step captions, the bar with its
 * back button and its next or save button, the closing summary, and the wording that depends on
 * the kind of import. WizardSteps holds only the current step and works out its layout anew at
 * each paint. WizardBar settles its end button when it is made, then takes new actions and texts
 * through update(); its click handlers read them at the moment of the click. WizardDone is filled
 * once from the import's result.
 */
#include "features/products/ui/import/wizard_parts.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "features/products/import/texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kWizardBadge = 28;
constexpr int kWizardStepsHeight = 56;
constexpr int kWizardDividerGap = 12;
constexpr int kWizardStepsInset = 8;

QLabel *wizardLabel(const QString &text, qreal px, int weight, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppText::font(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

namespace ImportWording {

namespace {

// The kind is told by an exact match of the type string. saveLabel(), noRows() and addedUpdated()
// ask for customers, then suppliers, and give anything else the products' words, so a new kind
// needs a branch in each of them.
bool customers(const ImportSpec &spec)
{
    return spec.type == QLatin1String("customer");
}

bool suppliers(const ImportSpec &spec)
{
    return spec.type == QLatin1String("supplier");
}

} // namespace

QString saveLabel(const AppLocalizations &l10n, const ImportSpec &spec, int rows)
{
    const ProductsImportTexts words(l10n);
    if (customers(spec))
        return words.saveCustomers(rows);
    if (suppliers(spec))
        return words.saveSuppliers(rows);
    return words.saveProducts(rows);
}

QString noRows(const AppLocalizations &l10n, const ImportSpec &spec)
{
    const ProductsImportTexts words(l10n);
    if (customers(spec))
        return words.noCustomerRows();
    if (suppliers(spec))
        return words.noSupplierRows();
    return words.noProductRows();
}

QString rowsLacking(const AppLocalizations &l10n, const ImportSpec &spec, int rows)
{
    const ProductsImportTexts words(l10n);
    return spec.isProducts() ? words.rowsInvalid(rows) : words.rowsWithoutName(rows);
}

QString addedUpdated(const AppLocalizations &l10n, const ImportSpec &spec, int created, int updated)
{
    const ProductsImportTexts words(l10n);
    if (customers(spec))
        return words.customersAddedUpdated(created, updated);
    if (suppliers(spec))
        return words.suppliersAddedUpdated(created, updated);
    return words.addedUpdated(created, updated);
}

} // namespace ImportWording

// The margin is added to the limit and taken off again inside it: for a width of 600 the column
// may reach 632, and 16 on each side leaves the content its 600. Passing the bare width would
// leave it 568.
QWidget *wizardColumn(QWidget *content, int width)
{
    auto *padded = new QWidget;
    padded->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(kWizardSideMargin, 0, kWizardSideMargin, 0);
    layout->addWidget(content);
    return PageScaffold::column(padded, width + 2 * kWizardSideMargin);
}

WizardSteps::WizardSteps(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardSteps"));
    setFixedHeight(kWizardStepsHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The step is not checked against the captions: with three of them, 3 puts every step before the
// current one, and all show check marks.
void WizardSteps::setCurrent(int step)
{
    if (step == m_current)
        return;
    m_current = step;
    update();
}

// Read afresh at each paint, so a repaint is enough after a language change. paintEvent() also
// takes the number of steps from this list.
QStringList WizardSteps::captions() const
{
    const ProductsImportTexts words(l10nOf(this));
    return {words.stepUpload(), words.stepColumns(), words.stepReview()};
}

void WizardSteps::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        update();
}

void WizardSteps::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QStringList texts = captions();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Each step's own width: badge, gap, caption; the dividers share what is left.
    QList<int> widths;
    int used = 0;
    for (int i = 0; i < texts.size(); ++i) {
        // The current caption is bold, so it has to be measured in the weight it is drawn in
        // below.
        const QFontMetrics fm(AppText::font(14, i == m_current ? 700 : 500));
        // A few pixels spare: shaped Arabic can run a little wider than its measured advance.
        widths << kWizardBadge + 8 + fm.horizontalAdvance(texts[i]) + 6;
        used += widths.last();
    }
    // Three captions make 2 dividers. At a width of 700 with 306 used by the steps, 700 - 16 - 306
    // - 48 leaves 330, so each line is 165 long. The floor of 16 keeps the lines visible in a
    // narrow widget, where the row may run past the edge; max(1, ...) keeps a single caption from
    // dividing by zero.
    const int dividers = int(texts.size()) - 1;
    const int divider =
        std::max(16, (width() - 2 * kWizardStepsInset - used - dividers * 2 * kWizardDividerGap) / std::max(1, dividers));
    int x = kWizardStepsInset;
    const int cy = height() / 2;
    for (int i = 0; i < texts.size(); ++i) {
        // Positions count from the leading edge and are mirrored only here: in a widget 700 wide,
        // a badge at 8 lands at 700 - 8 - 28 = 664 when the layout runs right to left.
        const auto place = [&](int from, int w) { return rtl ? width() - from - w : from; };
        const bool done = i < m_current;
        const bool current = i == m_current;
        const QRect badge(place(x, kWizardBadge), cy - kWizardBadge / 2, kWizardBadge, kWizardBadge);
        p.setPen(Qt::NoPen);
        p.setBrush(done || current ? AppColors::brand : AppColors::line);
        p.drawEllipse(badge);
        if (done) {
            p.drawPixmap(badge.adjusted(5, 5, -5, -5), AppIcons::pixmap(AppIcons::done, 18, AppColors::white, devicePixelRatioF()));
        } else {
            p.setPen(current ? AppColors::white : AppColors::muted);
            p.setFont(AppText::font(13, 700));
            p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
        }
        const int captionWidth = widths[i] - kWizardBadge - 8;
        const QRect caption(place(x + kWizardBadge + 8, captionWidth), 0, captionWidth, height());
        p.setFont(AppText::font(14, current ? 700 : 500));
        p.setPen(done || current ? AppColors::text : AppColors::muted);
        // The side is already chosen for the direction; AlignAbsolute keeps Qt from swapping left
        // and right a second time, which would part the caption from its badge.
        p.drawText(caption, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), texts[i]);
        x += widths[i];
        if (i < dividers) {
            const QRect line(place(x + kWizardDividerGap, divider), cy, divider, 2);
            // A line takes its colour from the step before it: with step 1 current, the line after
            // step 0 is in the accent and the one after step 1 is not.
            p.fillRect(line, done ? AppColors::brand : AppColors::border);
            x += divider + 2 * kWizardDividerGap;
        }
    }
}

// A given saveLabel decides the end button for good: with it only m_save is made, without it only
// m_next, and the other pointer stays null.
WizardBar::WizardBar(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardBar"));
    const ProductsImportTexts words(l10nOf(this));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_back = new QPushButton(words.back());
    m_back->setObjectName(QStringLiteral("wizardBack"));
    AppButtons::secondary(m_back);
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_params.back)
            m_params.back();
    });
    row->addWidget(m_back);
    m_hint = wizardLabel(QString(), 13, 500, AppColors::muted);
    m_hint->setObjectName(QStringLiteral("wizardHint"));
    row->addWidget(m_hint, 1);
    if (params.saveLabel) {
        m_save = new AsyncButton({.label = *params.saveLabel, .onPressed = params.save, .icon = AppIcons::save, .expand = false});
        ScriptName::set(m_save, QStringLiteral("wizardSave"));
        row->addWidget(m_save);
    } else {
        m_next = new QPushButton(words.next());
        ScriptName::set(m_next, QStringLiteral("wizardNext"));
        AppButtons::confirm(m_next);
        connect(m_next, &QPushButton::clicked, this, [this] {
            if (m_params.next)
                m_params.next();
        });
        row->addWidget(m_next);
    }
    drawArrows();
    // Comes last because it moves from params, which the lines above still read, and because it
    // needs the buttons and the hint to exist.
    update(std::move(params));
}

void WizardBar::drawArrows()
{
    const Qt::LayoutDirection direction = layoutDirection();
    m_back->setIcon(AppIcons::icon(AppIcons::alongLine(AppIcons::arrowBack, direction), AppColors::slate));
    if (!m_next)
        return;
    m_next->setIcon(AppIcons::icon(AppIcons::alongLine(AppIcons::arrowForward, direction), AppColors::white));
    // The arrow follows the caption, on the side the step goes to.
    m_next->setLayoutDirection(direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
}

void WizardBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        drawArrows();
}

// Hides QWidget::update(), so a plain repaint of the bar has to be asked for by its qualified
// name. An empty back or next function is what disables its button.
void WizardBar::update(Params params)
{
    m_params = std::move(params);
    m_back->setEnabled(bool(m_params.back));
    // A next action blanks the hint even when one is given; a bar with a save button and no next
    // action still shows it.
    const bool showHint = m_params.hint && !m_params.next;
    m_hint->setText(showHint ? *m_params.hint : QString());
    if (m_next)
        m_next->setEnabled(bool(m_params.next));
    if (m_save) {
        m_save->setLabel(m_params.saveLabel.value_or(QString()));
        m_save->setOnPressed(m_params.save);
    }
}

WizardDone::WizardDone(const ImportDone &done, const ImportSpec &spec, int columnWidth, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wizardDone"));
    const ProductsImportTexts words(l10nOf(this));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 32, 24, 24);
    layout->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::checkCircle, 88, AppColors::Tone::green, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *title = wizardLabel(words.finished(), 26, 800, AppColors::text);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *counts = wizardLabel(ImportWording::addedUpdated(l10nOf(this), spec, done.created, done.updated), 16, 500,
                                AppColors::slate);
    ScriptName::set(counts, QStringLiteral("doneCounts"));
    counts->setAlignment(Qt::AlignCenter);
    layout->addWidget(counts);
    if (done.settled > 0) {
        m_settledNote = wizardLabel(words.savedWithoutCounts(int(done.settled)), 14, 500, AppColors::slate);
        ScriptName::set(m_settledNote, QStringLiteral("doneSettled"));
        m_settledNote->setAlignment(Qt::AlignCenter);
        m_settledNote->setWordWrap(true);
        layout->addWidget(m_settledNote);
    }
    if (!done.errors.isEmpty()) {
        // The heading counts all refused rows while the list stops at kListedErrors: 45 errors
        // give a heading for 45 and 30 lines. Without errors m_errorHeading stays null.
        m_errorHeading = wizardLabel(words.notImported(done.errors.size()), 14, 600, AppColors::red);
        m_errorHeading->setObjectName(QStringLiteral("doneErrors"));
        m_errorHeading->setAlignment(Qt::AlignCenter);
        m_errorHeading->setWordWrap(true);
        layout->addSpacing(8);
        layout->addWidget(m_errorHeading);
        for (const QString &line : done.errors.mid(0, kListedErrors)) {
            // The bullet and its space are two characters, which listedErrors() cuts off again
            // with mid(2); change one only with the other.
            auto *label = wizardLabel(QStringLiteral("• ") + line, 13, 500, AppColors::red);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            m_errorLines << label;
            layout->addWidget(label);
        }
    }
    layout->addStretch(1);
    scroll->setWidget(PageScaffold::column(column, columnWidth));
    outer->addWidget(scroll);
}

QStringList WizardDone::listedErrors() const
{
    QStringList out;
    for (const QLabel *label : m_errorLines)
        out << label->text().mid(2);
    return out;
}
