/*
 * Shows how a bill is paid: the payment rows, the quick amount buttons and the coloured figures
 * under them. The tenders and the rules live in m_state; render brings the widgets into line with
 * it. An edit goes from a row's callback into m_state and then through render, except for a typed
 * reference, which is only stored. Rows and tenders are matched by position, so both lists must
 * shrink and grow together. setParams brings in the total and the contact, and result gives the
 * payments or shows why they are refused.
 */
#include "features/pos/ui/summary_payment.h"

#include "core/auth/payment_rules.h"
#include "core/auth/session_cubit.h"
#include "core/l10n/invoice_labels.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/theme/radii.h"
#include "core/utils/fmt.h"
#include "core/utils/number_input.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/flow_layout.h"
#include "features/pos/texts.h"
#include "features/settings/data/payment_icons.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace SummaryPaymentParts {

namespace {

constexpr int kRowGap = 12;
constexpr int kChipGap = 6;

// A field shows what the rules say, unless it already says the same number the way the field
// tidied it when the focus left: rewriting "150" as "150.00" would only move the cursor.
void syncText(QLineEdit *edit, const QString &wanted)
{
    const QString shown = edit->text();
    // A typed amount comes back here through render. Setting an equal text again would send the
    // cursor to the end and drop the undo history, since QLineEdit::setText does both.
    if (shown == wanted)
        return;
    // Only a field without the focus is left in its tidied form; one being edited takes the wanted
    // text. An empty wanted text skips this test, so it clears the field.
    if (!edit->hasFocus() && !wanted.isEmpty() && NumberInput::tidy(wanted) == shown)
        return;
    edit->setText(wanted);
}

} // namespace

// One payment row: the method, its amount and, where the method asks for one, a reference.
class TenderRow final : public QWidget
{
public:
    // The callbacks pass the row itself rather than its number, because numbers shift when a row
    // above is removed. SummaryPayment looks the position up with indexOf at the moment of the
    // call.
    struct Callbacks
    {
        std::function<void(TenderRow *, const QString &)> method;
        std::function<void(TenderRow *, const QString &)> amount;
        std::function<void(TenderRow *, const QString &)> reference;
        std::function<void(TenderRow *)> remove;
        std::function<void()> submit;
    };

    TenderRow(Callbacks callbacks, QWidget *parent) : QWidget(parent), m_callbacks(std::move(callbacks))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);

        auto *top = new QHBoxLayout();
        top->setSpacing(6);
        m_method = new QComboBox(this);
        m_method->setMinimumHeight(40);
        m_method->setIconSize(QSize(20, 20));
        // activated is sent only when the user chooses, not when present refills the box and sets
        // the index, so a render cannot set off another one from here.
        connect(m_method, &QComboBox::activated, this, [this](int index) {
            const QString key = m_method->itemData(index).toString();
            if (!key.isEmpty() && m_callbacks.method)
                m_callbacks.method(this, key);
        });
        top->addWidget(m_method, 1);
        m_remove = new QToolButton(this);
        m_remove->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
        m_remove->setIconSize(QSize(20, 20));
        AppButtons::icon(m_remove);
        connect(m_remove, &QToolButton::clicked, this, [this] {
            if (m_callbacks.remove)
                m_callbacks.remove(this);
        });
        top->addWidget(m_remove);
        column->addLayout(top);

        AppField::Params amount;
        // Worded by `present` in the screen's language; given here so the field has a label.
        amount.label = QStringLiteral("Received");
        amount.number = true;
        amount.decimals = 2;
        amount.hint = QStringLiteral("0");
        amount.icon = AppIcons::payments;
        amount.keyboardType = AppField::KeyboardType::number;
        amount.onChanged = [this](const QString &text) {
            if (m_callbacks.amount)
                m_callbacks.amount(this, text);
        };
        amount.onSubmitted = [this](const QString &) {
            if (m_callbacks.submit)
                m_callbacks.submit();
        };
        m_amount = new AppField(amount, this);
        m_amount->lineEdit()->setAlignment(Qt::AlignCenter);
        column->addWidget(m_amount);

        AppField::Params reference;
        reference.label = QStringLiteral("Reference");
        reference.icon = AppIcons::tag;
        reference.onChanged = [this](const QString &text) {
            if (m_callbacks.reference)
                m_callbacks.reference(this, text);
        };
        m_reference = new AppField(reference, this);
        // Kept left to right so that a reference reads in the same order when the screen's
        // language runs the other way.
        m_reference->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(m_reference);
    }

    void present(const SummaryPaymentState &state, qsizetype index, const AppLocalizations &texts)
    {
        // The index must lie within the tenders. render sees to that by matching the number of
        // rows to the tenders before it calls present.
        const Tender &tender = state.tenders()[index];
        const QStringList choices = state.freeMethods(index);
        // A language change re-reads the names too.
        const QString language = texts.localeName();
        // The list is filled again only when the row's method, its choices or the language differ
        // from the last fill, because render runs on every change of the cart and at every typed
        // amount.
        if (tender.method != m_shownMethod || choices != m_shownChoices || language != m_shownLanguage) {
            m_shownMethod = tender.method;
            m_shownChoices = choices;
            m_shownLanguage = language;
            QStringList listed = choices;
            // A method switched off meanwhile still shows as what the row pays by.
            if (!listed.contains(tender.method))
                listed.prepend(tender.method);
            // clear and the first addItem both move the current index, which is no choice of the
            // user's. The box is reachable through method(), so its signals stay quiet while it is
            // filled.
            const QSignalBlocker quiet(m_method);
            m_method->clear();
            for (const QString &key : listed) {
                const MethodRule rule = PaymentRules::ruleFor(state.session(), key);
                m_method->addItem(AppIcons::icon(paymentIcon(key, rule.icon), AppColors::slate),
                                  MethodLabel::methodName(texts, state.session(), key), key);
            }
            // The method is in the list by now, so the index is never -1; a method that had to be
            // prepended sits at 0.
            m_method->setCurrentIndex(int(listed.indexOf(tender.method)));
        }
        // The first row cannot be removed, so one row always remains. removeRow holds to the same
        // rule.
        m_remove->setVisible(index > 0);
        m_remove->setToolTip(PosTexts(texts).payRemoveRow());

        const bool first = index == 0;
        m_amount->setLabel(PosTexts(texts).payReceived());
        // The first row is drawn larger than the others, 22 against 18 and 52 high against 44.
        // This is set on each pass because a row takes its place from the index it is given. The
        // font is compared first to spare the field a new layout.
        QFont font = AppText::font(first ? 22 : 18, 700);
        if (m_amount->lineEdit()->font() != font)
            m_amount->lineEdit()->setFont(font);
        m_amount->lineEdit()->setMinimumHeight(first ? 52 : 44);
        syncText(m_amount->lineEdit(), tender.amount);

        const bool asks = state.asksReference(index);
        // While hidden, the field may hold an outdated text. That does no harm, as the pass that
        // shows it again also syncs it with the tender.
        m_reference->setVisible(asks);
        if (asks) {
            m_reference->setLabel(state.referenceLabel(texts, index));
            syncText(m_reference->lineEdit(), tender.reference);
        }
    }

    QComboBox *method() const { return m_method; }
    QToolButton *removeButton() const { return m_remove; }
    AppField *amount() const { return m_amount; }
    AppField *reference() const { return m_reference; }

private:
    Callbacks m_callbacks;
    QComboBox *m_method = nullptr;
    QToolButton *m_remove = nullptr;
    AppField *m_amount = nullptr;
    AppField *m_reference = nullptr;
    // What the method box was last filled for; present compares against these three before it
    // refills the list.
    QString m_shownMethod;
    QStringList m_shownChoices;
    QString m_shownLanguage;
};

// A figure under the rows: its label and amount in one colour on a box tinted with it.
class FigureLine final : public QWidget
{
public:
    explicit FigureLine(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(8);
        m_label = new QLabel(this);
        m_label->setFont(AppText::font(14, 700));
        m_label->setWordWrap(true);
        m_amount = new QLabel(this);
        m_amount->setFont(AppText::font(18, 700));
        // The rounding is passed as a negative amount. Left to right keeps its minus sign in front
        // of the digits in a right-to-left language.
        m_amount->setLayoutDirection(Qt::LeftToRight);
        row->addWidget(m_label, 1);
        row->addWidget(m_amount, 0, Qt::AlignVCenter);
    }

    // Shown with these words in this colour. The panel presents its figures again on every
    // change of the cart: what reads the same is left as drawn.
    void present(const QString &label, const QString &amount, const QColor &color)
    {
        m_label->setText(label);
        m_amount->setText(amount);
        // Setting a style sheet makes Qt work out the label's style again, even for the same
        // words, so it is done only for a new colour. The texts need no such test: QLabel ignores
        // a text it already shows.
        if (color != m_color) {
            m_color = color;
            const QString css = QStringLiteral("color: %1;").arg(AppColors::css(color));
            m_label->setStyleSheet(css);
            m_amount->setStyleSheet(css);
            // The tinted box is painted from m_color by this widget, and the style sheets above
            // only concern the two labels.
            update();
        }
        // isHidden() reads the line's own flag, so this also works while the whole panel is not
        // yet on screen.
        if (isHidden())
            show();
    }

    QString label() const { return m_label->text(); }
    QString amount() const { return m_amount->text(); }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Radii::cardR, Radii::cardR);
        painter.fillPath(path, AppColors::withOpacity(m_color, 0.10));
    }

private:
    QLabel *m_label = nullptr;
    QLabel *m_amount = nullptr;
    QColor m_color;
};

} // namespace SummaryPaymentParts

using SummaryPaymentParts::FigureLine;
using SummaryPaymentParts::TenderRow;

namespace {

const QColor kRoundingGrey = AppColors::rgb(0x64748B);
const QColor kAlertRed = AppColors::rgb(0xDC2626);
const QColor kChangeGreen = AppColors::rgb(0x16A34A);

} // namespace

SummaryPayment::SummaryPayment(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The rows get a layout of their own, so that render can append one later and it still lands
    // above the add button.
    m_rowsBox = new QVBoxLayout();
    m_rowsBox->setSpacing(SummaryPaymentParts::kRowGap);
    column->addLayout(m_rowsBox);

    m_add = new QPushButton(this);
    m_add->setIcon(AppIcons::icon(AppIcons::add, AppColors::brand));
    AppButtons::ghost(m_add);
    m_add->setCursor(Qt::PointingHandCursor);
    connect(m_add, &QPushButton::clicked, this, &SummaryPayment::addRow);
    column->addWidget(m_add, 0, Qt::AlignLeading);

    m_chipsHost = new QWidget(this);
    m_chips = new FlowLayout(m_chipsHost, SummaryPaymentParts::kChipGap, SummaryPaymentParts::kChipGap);
    m_chips->setCentered(true);
    m_chips->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipsHost);

    // Each line has a fixed place that renderFigures addresses by number: 0 rounding, 1 too much
    // paid without cash, 2 change, 3 what remains. Another figure needs this count, the `shown`
    // array there and the numbers changed together.
    for (int i = 0; i < 4; ++i) {
        auto *line = new FigureLine(this);
        // Hidden explicitly, as children would otherwise appear along with the panel, here as
        // empty boxes.
        line->hide();
        m_figureLines.append(line);
        column->addWidget(line);
        if (i == 1) {
            // The advice belongs right under the line it explains.
            m_tooMuchHelp = new QLabel(this);
            m_tooMuchHelp->setWordWrap(true);
            m_tooMuchHelp->setFont(AppText::font(12.5, 500));
            m_tooMuchHelp->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(kAlertRed)));
            m_tooMuchHelp->hide();
            column->addWidget(m_tooMuchHelp);
        }
    }

    // The rules need the signed-in store's settings: drawn again once the panel is placed in
    // the screen tree and whenever the session changes.
    followHolder<SessionCubit>(this, &AppScope::sessionCubit, [this](SessionCubit *) { setParams(m_params); });
}

SummaryPayment::~SummaryPayment() = default;

void SummaryPayment::refreshSession()
{
    // Without a scope or a signed-in session m_state keeps the session it had. setParams,
    // setMethod and result call this first, so that they go by the store's current settings.
    if (const AppScope *scope = scopeOf(this); scope && scope->sessionCubit()) {
        if (const std::optional<Session> session = scope->sessionCubit()->session())
            m_state.setSession(*session);
    }
}

void SummaryPayment::setParams(Params params)
{
    // The params come by value, so the session callback can pass m_params itself: it is copied
    // before it is overwritten.
    m_params = std::move(params);
    refreshSession();
    // Runs after refreshSession, so the new total is worked out under the current session's rules.
    m_state.update({m_params.total, m_params.hasContact, m_params.purchase});
    render();
}

bool SummaryPayment::setMethod(const QString &method)
{
    refreshSession();
    // When the state turns the method down nothing is drawn again, and the caller learns of it by
    // false.
    if (!m_state.setMethod(method))
        return false;
    render();
    return true;
}

std::optional<PaymentResult> SummaryPayment::result()
{
    refreshSession();
    // The outcome holds either a refusal worded for the user or the payments. The right to sell on
    // credit is looked up at this moment rather than kept, so a change of rights counts from the
    // next finish.
    auto outcome = m_state.result(l10nOf(this), can(this, QStringLiteral("sales.credit")));
    // The refusal is shown here, so a caller that gets no result only has to stop.
    if (const QString *refusal = std::get_if<QString>(&outcome)) {
        toast(this, *refusal, {}, true);
        return std::nullopt;
    }
    return std::get<PaymentResult>(std::move(outcome));
}

QComboBox *SummaryPayment::methodBox(int row) const
{
    // Null for a row number out of range, so a caller can ask for a second row without knowing
    // whether there is one.
    return row >= 0 && row < m_rows.size() && m_rows[row] ? m_rows[row]->method() : nullptr;
}

AppField *SummaryPayment::amountField(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row] ? m_rows[row]->amount() : nullptr;
}

AppField *SummaryPayment::referenceField(int row) const
{
    // A row whose method asks for no reference still owns the field, only hidden; for the caller
    // that counts as no field.
    if (row < 0 || row >= m_rows.size() || !m_rows[row] || m_rows[row]->reference()->isHidden())
        return nullptr;
    return m_rows[row]->reference();
}

QToolButton *SummaryPayment::removeButton(int row) const
{
    // Null for the first row too, since present hides its button.
    if (row < 0 || row >= m_rows.size() || !m_rows[row] || m_rows[row]->removeButton()->isHidden())
        return nullptr;
    return m_rows[row]->removeButton();
}

QList<QPushButton *> SummaryPayment::quickChips() const
{
    if (m_chipsHost->isHidden())
        return {};
    QList<QPushButton *> shown;
    // Buttons are kept when the list of amounts gets shorter, so the spare hidden ones have to be
    // left out.
    for (QPushButton *chip : m_chipButtons)
        if (!chip->isHidden())
            shown.append(chip);
    return shown;
}

QList<SummaryPayment::Figure> SummaryPayment::figures() const
{
    QList<Figure> shown;
    // Read back from the lines as drawn, from top to bottom, and not worked out again from
    // m_state.
    for (const FigureLine *line : m_figureLines)
        if (!line->isHidden())
            shown.append({line->label(), line->amount(), line->color()});
    return shown;
}

void SummaryPayment::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        render();
}

int SummaryPayment::indexOf(const TenderRow *row) const
{
    // Gives -1 for a row that has left m_rows but still waits for its deletion.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == row)
            return i;
    return -1;
}

void SummaryPayment::addRow()
{
    // Holds no index when the state adds no row. The render must come before the focus is set,
    // because it creates the new row's widget.
    const std::optional<qsizetype> added = m_state.add();
    render();
    if (added && *added < m_rows.size() && m_rows[*added])
        m_rows[*added]->amount()->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void SummaryPayment::removeRow(TenderRow *row)
{
    const int index = indexOf(row);
    // Covers both a row no longer in the list (-1) and the first row (0), which has to stay.
    if (index <= 0)
        return;
    // The widget is taken out at its own place before render runs. Of rows 0, 1 and 2, removing 1
    // leaves widgets 0 and 2 with their own tenders; left to itself, render would drop the last
    // widget and give widget 1 the tender of row 2.
    m_rows.removeAt(index);
    row->hide();
    // This runs inside the click signal of the row's own button, so deleting the row at once would
    // destroy the sender. The hide above takes it off the screen in the meantime.
    row->deleteLater();
    m_state.remove(index);
    render();
}

void SummaryPayment::render()
{
    const AppLocalizations &texts = l10nOf(this);
    const PosTexts words(texts);
    const QList<Tender> &tenders = m_state.tenders();

    // Surplus rows go from the end and missing ones are added there, so after both loops each
    // tender has a widget at the same position.
    while (m_rows.size() > tenders.size()) {
        if (TenderRow *row = m_rows.takeLast()) {
            row->hide();
            row->deleteLater();
        }
    }
    while (m_rows.size() < tenders.size()) {
        TenderRow::Callbacks callbacks;
        callbacks.method = [this](TenderRow *row, const QString &key) {
            m_state.changeMethod(indexOf(row), key);
            render();
        };
        // An amount is drawn again at each keystroke, because the change or the rest under the
        // rows depends on it.
        callbacks.amount = [this](TenderRow *row, const QString &text) {
            m_state.typeAmount(indexOf(row), text);
            render();
        };
        // Only stored: the field already shows what was typed.
        callbacks.reference = [this](TenderRow *row, const QString &text) { m_state.typeReference(indexOf(row), text); };
        callbacks.remove = [this](TenderRow *row) { removeRow(row); };
        // onSubmit is looked up when Enter is pressed, so rows made earlier also use the callback
        // of the latest setParams.
        callbacks.submit = [this] {
            if (m_params.onSubmit)
                m_params.onSubmit();
        };
        auto *row = new TenderRow(std::move(callbacks), this);
        m_rowsBox->addWidget(row);
        m_rows.append(row);
    }
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i])
            m_rows[i]->present(m_state, i, texts);

    m_add->setText(m_params.purchase ? words.payPayAnother() : words.payCollectAnother());
    m_add->setVisible(m_state.canAdd());
    renderChips();
    renderFigures();
}

void SummaryPayment::renderChips()
{
    const bool shows = m_state.showsQuickAmounts();
    m_chipsHost->setVisible(shows);
    const QList<double> amounts = shows ? m_state.quickAmounts() : QList<double>();
    const QString language = l10nOf(this).localeName();
    // Nothing to do when the amounts and the language are those of the last pass. The language is
    // kept as a property on the host; it is unset at first and reads as an empty string, so the
    // first pass goes on.
    if (amounts == m_chipAmounts && m_chipsHost->property("language").toString() == language)
        return;
    m_chipAmounts = amounts;
    m_chipsHost->setProperty("language", language);
    // The amounts follow the total, so they change with every scan: the buttons are kept and
    // only their words change, as making them anew cost the till's busiest moment a frame.
    while (m_chipButtons.size() < amounts.size()) {
        // The button remembers its place, not its amount. It reads m_chipAmounts when clicked,
        // which is why the same button can serve a new total.
        const qsizetype index = m_chipButtons.size();
        auto *chip = new QPushButton(m_chipsHost);
        AppButtons::secondary(chip);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(34);
        connect(chip, &QPushButton::clicked, this, [this, index] {
            // A kept button may have a place beyond the current, shorter list.
            if (index >= m_chipAmounts.size())
                return;
            // One tap enters the amount and submits. The state comes first and the rows are drawn
            // from it, so whatever onSubmit reads already holds the chosen amount.
            m_state.quick(m_chipAmounts[index]);
            render();
            if (m_params.onSubmit)
                m_params.onSubmit();
        });
        m_chips->addWidget(chip);
        m_chipButtons.append(chip);
    }
    const QString exact = PosTexts(l10nOf(this)).payExact();
    // The first amount reads as "exact", the others as their number. With 137, 150 and 200 three
    // buttons show; if the next total gives two amounts, the third is hidden and keeps its old
    // text unseen.
    for (qsizetype i = 0; i < m_chipButtons.size(); ++i) {
        QPushButton *chip = m_chipButtons[i];
        if (i < amounts.size())
            chip->setText(i == 0 ? exact : Fmt::qty(amounts[i]));
        chip->setVisible(i < amounts.size());
    }
}

void SummaryPayment::renderFigures()
{
    const PosTexts words(l10nOf(this));
    const PaymentFigures f = m_state.figures();
    // Refers into f, so f has to stay a named local for as long as s is used.
    const Settlement &s = f.settlement;
    // Lines are shown and hidden only when they come and go: each change lays the panel out
    // again, and the panel is told of every scan.
    std::array<bool, 4> shown{};
    const auto present = [&](std::size_t line, const QString &label, const QString &amount, const QColor &color) {
        m_figureLines[qsizetype(line)]->present(label, amount, color);
        shown[line] = true;
    };
    // The rounding is held as a positive number and shown with a minus: 0.25 is passed on as
    // -0.25.
    if (f.rounding > 0)
        present(0, words.payRounding(), Fmt::money(-f.rounding), kRoundingGrey);
    // The margin swallows the rest that sums of doubles leave behind: 0.1 + 0.2 - 0.3 gives about
    // 0.00000000000000006, which must not raise a red line. The same margin is used for the
    // remaining amount below.
    const bool tooMuch = s.tooMuch() > 0.001;
    if (tooMuch) {
        present(1, words.payNonCashOver(), Fmt::money(s.tooMuch()), kAlertRed);
        m_tooMuchHelp->setText(words.payNonCashHelp());
    } else if (s.change() > 0) {
        present(2, words.payChange(), Fmt::money(s.change()), kChangeGreen);
    }
    // The advice is not one of the four lines, so the loop at the end does not reach it and it is
    // shown or hidden here.
    m_tooMuchHelp->setVisible(tooMuch);
    // With a contact the rest goes on their account; without one it is still due.
    if (s.remaining() > 0.001)
        present(3, m_params.hasContact ? words.payOnAccount() : words.payDue(), Fmt::money(s.remaining()), kAlertRed);
    // Lines not claimed in this pass are left over from an earlier one and are taken away here.
    for (std::size_t line = 0; line < shown.size(); ++line)
        if (!shown[line] && !m_figureLines[qsizetype(line)]->isHidden())
            m_figureLines[qsizetype(line)]->hide();
}
