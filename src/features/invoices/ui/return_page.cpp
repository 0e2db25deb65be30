/*
 * Loads one invoice, lets the user choose how much of each line goes back, and posts the result as
 * a return. The constructor sets up the frame with a loading view and starts load(), which fills
 * the draft and calls build() to make a card per line and a summary. From then on the draft holds
 * all choices: a button or the cash switch changes it, then refresh() copies its state to the
 * labels and buttons. save() turns the draft into a request body and closes the page once the
 * service has accepted it. Both coroutines check that the page is still open after each wait.
 */
#include "features/invoices/ui/return_page.h"

#include "core/auth/session.h"
#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/async_button.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"
#include "core/widgets/page_scaffold.h"
#include "core/widgets/script_name.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/surface_card.h"
#include "features/invoices/texts.h"
#include "features/invoices/ui/invoice_icons.h"
#include "core/payments/payment_models.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kReturnStepPx = 36;

// The button shows only an icon, so the script name is what tells one line's button from
// another's.
QPushButton *returnStepButton(char16_t glyph, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    ScriptName::set(button, name);
    button->setFixedSize(kReturnStepPx, kReturnStepPx);
    AppButtons::secondary(button);
    button->setIcon(AppIcons::icon(glyph, AppColors::text));
    return button;
}

// A line without a name gives an empty label instead of failing.
QString returnLineName(const json::object &line)
{
    const json::value *name = Json::find(line, "name");
    return name ? Json::text(*name) : QString();
}

} // namespace

ReturnPage::ReturnPage(qint64 invoiceId, ApiClient &api, QWidget *parent)
    : QWidget(parent), m_api(api), m_invoiceId(invoiceId)
{
    setObjectName(QStringLiteral("returnPage"));
    const InvoicesTexts texts(l10nOf(this));

    m_stack = new QStackedWidget;
    // The first widget added to a stack is the one it shows, so the loading view stays up until
    // build() switches to the scroll area.
    m_stack->addWidget(new LoadingView(5));
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // An unfilled viewport lets the page's own background show behind the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    m_save = new AsyncButton({.label = texts.makeReturn(), .icon = InvoiceIcons::assignmentReturn});
    ScriptName::set(m_save, QStringLiteral("invoice:saveReturn"));
    // There is nothing to return yet. The button also has no action until build() gives it one,
    // and refresh() decides from then on when it is enabled.
    m_save->setEnabled(false);

    PageScaffold::Params frame;
    frame.title = texts.makeReturn();
    frame.icon = InvoiceIcons::assignmentReturn;
    frame.body = m_stack;
    frame.bottomBar = m_save;
    frame.maxWidth = kMaxWidth;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new PageScaffold(std::move(frame), this);
    layout->addWidget(m_frame);

    // Comes last because the task runs at once up to its first wait, and what follows it uses the
    // stack, the save button and the frame made above.
    Uncaught::detach(load());
}

// Before loading, the title is the bare caption. Once the invoice is in, its number follows, so
// number 1042 adds "#1042".
void ReturnPage::applyWords()
{
    const InvoicesTexts texts(l10nOf(this));
    m_save->setLabel(texts.makeReturn());
    // The number reads left to right inside an Arabic title, its sign in front.
    const QString number = Bidi::isolatedLtr(QLatin1Char('#') + Json::text(m_draft.source(), "number"));
    m_frame->topBar()->setTitle(m_loaded ? texts.makeReturn() + QLatin1Char(' ') + number : texts.makeReturn());
}

QCoro::Task<> ReturnPage::load()
{
    // The page can be destroyed while the request runs. The guarded pointer notices that, and the
    // local copy of the API keeps the call independent of the page's own member.
    QPointer<ReturnPage> self(this);
    InvoicesApi api = m_api;
    try {
        json::object source = co_await api.show(m_invoiceId);
        // No member may be touched before this check, since `this` may be gone after the wait.
        if (Layers::isClosed(self))
            co_return;
        m_draft = ReturnDraft(std::move(source));
        // Set before build(), because applyWords() reads it to decide whether the title carries
        // the number.
        m_loaded = true;
        build();
    } catch (...) {
        // The loading view stays; the user leaves with the back arrow.
        if (!Layers::isClosed(self))
            showError(this, std::current_exception());
    }
}

// Makes the whole content from the loaded draft and leaves every changing value to the refresh()
// at its end. The texts and the notice set here stay as they are until the next build, because
// refresh() does not touch them.
void ReturnPage::build()
{
    const InvoicesTexts texts(l10nOf(this));
    applyWords();
    // The maps point at widgets of the previous content, which is deleted below, so they are
    // emptied before new ones go in.
    m_plus.clear();
    m_minus.clear();
    m_quantity.clear();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(10);

    for (const json::value &entry : m_draft.lines()) {
        if (!entry.is_object())
            continue;
        // The line is copied so that the click handlers below can hold their own copy, which stays
        // valid after this loop ends.
        const json::object line = entry.get_object();
        const qint64 id = ReturnDraft::lineId(line);
        auto *card = new SurfaceCard(content);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(10);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        auto *name = new QLabel(returnLineName(line), card);
        name->setFont(AppText::font(15, 700));
        name->setWordWrap(true);
        names->addWidget(name);
        // This is the most that can go back for the line. It does not count down as the user
        // raises the quantity.
        auto *left = new QLabel(texts.returnable(Fmt::qty(ReturnDraft::returnable(line))), card);
        left->setFont(AppText::font(13));
        left->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
        names->addWidget(left);
        row->addLayout(names, 1);
        auto *minus = returnStepButton(AppIcons::remove, QStringLiteral("invoice:minus%1").arg(id), card);
        auto *quantity = new QLabel(card);
        quantity->setObjectName(QStringLiteral("quantity%1").arg(id));
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setMinimumWidth(56);
        quantity->setFont(AppText::font(20, 700));
        auto *plus = returnStepButton(AppIcons::add, QStringLiteral("invoice:plus%1").arg(id), card);
        row->addWidget(minus, 0, Qt::AlignVCenter);
        row->addWidget(quantity, 0, Qt::AlignVCenter);
        row->addWidget(plus, 0, Qt::AlignVCenter);
        // The handler changes only the draft. refresh() then updates the quantity, both buttons,
        // the refund and the save button together, so they cannot disagree.
        connect(minus, &QPushButton::clicked, this, [this, line] {
            m_draft.lower(line);
            refresh();
        });
        connect(plus, &QPushButton::clicked, this, [this, line] {
            m_draft.raise(line);
            refresh();
        });
        m_minus.insert(id, minus);
        m_plus.insert(id, plus);
        m_quantity.insert(id, quantity);
        column->addWidget(card);
    }

    auto *summary = new SurfaceCard(content);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 12, 16, 12);
    summaryColumn->setSpacing(8);
    // An invoice without a contact gets no cash switch, and the null subtitle is how refresh()
    // knows to skip that text.
    m_cash = nullptr;
    m_cashSubtitle = nullptr;
    if (m_draft.hasContact()) {
        auto *cashRow = new QHBoxLayout;
        auto *cashTexts = new QVBoxLayout;
        cashTexts->setSpacing(0);
        auto *cashTitle = new QLabel(texts.cash(), summary);
        cashTitle->setFont(AppText::font(15, 600));
        cashTexts->addWidget(cashTitle);
        m_cashSubtitle = new QLabel(summary);
        m_cashSubtitle->setFont(AppText::font(13));
        m_cashSubtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
        cashTexts->addWidget(m_cashSubtitle);
        cashRow->addLayout(cashTexts, 1);
        m_cash = new AppSwitch(summary);
        m_cash->setObjectName(QStringLiteral("cashSwitch"));
        // The starting state is set before the signal is connected, so it cannot run refresh()
        // while m_total is still to be created.
        m_cash->setChecked(m_draft.cash());
        connect(m_cash, &AppSwitch::toggled, this, [this](bool on) {
            m_draft.setCash(on);
            refresh();
        });
        cashRow->addWidget(m_cash, 0, Qt::AlignVCenter);
        summaryColumn->addLayout(cashRow);
    }
    auto *totalRow = new QHBoxLayout;
    auto *totalCaption = new QLabel(texts.total(), summary);
    totalCaption->setFont(AppText::font(15, 600));
    totalRow->addWidget(totalCaption, 1);
    m_total = new QLabel(summary);
    m_total->setObjectName(QStringLiteral("refundTotal"));
    m_total->setFont(AppText::font(22, 700));
    m_total->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::red)));
    totalRow->addWidget(m_total, 0, Qt::AlignVCenter);
    summaryColumn->addLayout(totalRow);
    m_notice = new QLabel(summary);
    m_notice->setObjectName(QStringLiteral("returnNotice"));
    m_notice->setWordWrap(true);
    m_notice->setFont(AppText::font(13, 600));
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::red)));
    // The refusal depends on the invoice and not on the chosen quantities, so it is enough to word
    // it once here. With no refusal the label is hidden and takes up no room.
    switch (m_draft.refusal()) {
    case ReturnDraft::Refusal::none: m_notice->hide(); break;
    case ReturnDraft::Refusal::cancelled: m_notice->setText(texts.notReturnableCancelled()); break;
    case ReturnDraft::Refusal::notReturnableType: m_notice->setText(texts.notReturnableType()); break;
    }
    summaryColumn->addWidget(m_notice);
    column->addWidget(summary);
    column->addStretch(1);

    // takeWidget() gives ownership back to the caller, so earlier content has to be deleted here.
    // On the first build there is none and the result is null.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(content);
    m_stack->setCurrentWidget(m_scroll);
    // The action is attached only now that there is a draft to send. Returning the task lets the
    // button follow the save to its end.
    m_save->setOnPressed([this] { return save(); });
    refresh();
}

// Writes the draft's current state to the widgets and changes nothing in the draft, so it can be
// called after any change. It needs build() to have made the total label first.
void ReturnPage::refresh()
{
    const InvoicesTexts texts(l10nOf(this));
    for (const json::value &entry : m_draft.lines()) {
        if (!entry.is_object())
            continue;
        const json::object &line = entry.get_object();
        const qint64 id = ReturnDraft::lineId(line);
        // value() gives null for an id without a widget, so such a line is skipped.
        if (QLabel *quantity = m_quantity.value(id))
            quantity->setText(Fmt::qty(m_draft.chosen(id)));
        // The draft sets the limits for both buttons, so the quantity range is not repeated here.
        if (QPushButton *minus = m_minus.value(id))
            minus->setEnabled(m_draft.canLower(line));
        if (QPushButton *plus = m_plus.value(id))
            plus->setEnabled(m_draft.canRaise(line));
    }
    if (m_cashSubtitle)
        m_cashSubtitle->setText(m_draft.cash() ? texts.pay() : texts.restOnAccount());
    // With every quantity at zero the refund is zero, which keeps the save button off.
    const double refund = m_draft.refundTotal();
    m_total->setText(Fmt::money(refund) + QLatin1Char(' ') + texts.egp());
    // Only a live sale or purchase is returned from, and only by someone allowed to.
    m_save->setEnabled(refund > 0 && m_draft.refusal() == ReturnDraft::Refusal::none
                       && can(this, m_draft.permission()));
}

QCoro::Task<> ReturnPage::save()
{
    // Refusal and permission are tested again at the moment of saving, as the button shows only
    // what held at the last refresh().
    if (m_draft.refusal() != ReturnDraft::Refusal::none || !can(this, m_draft.permission()))
        co_return;
    QPointer<ReturnPage> self(this);
    InvoicesApi api = m_api;
    json::object body = m_draft.body(QString(), accountFor(sessionOf(this), QStringLiteral("cash")));
    // The comparison is made before the id is added to the body, otherwise the two could never be
    // equal. Returning 2 pieces, failing and pressing again sends the same id; changing to 3
    // pieces first makes a new one. Both members are stored before the wait, so a failed request
    // leaves them in place for the next press.
    if (m_uuid.isEmpty() || body != m_sentBody) {
        m_sentBody = body;
        m_uuid = SyncService::newId();
    }
    body["uuid"] = Json::jstr(m_uuid);
    // A failure leaves the coroutine here as an exception, so the page stays open with its choices
    // intact.
    co_await api.create(body);
    if (Layers::isClosed(self))
        co_return;
    toast(this, InvoicesTexts(l10nOf(this)).returnSaved());
    Nav::close(this, true);
}
