/*
 * Collects one pay adjustment and the employees it applies to, then hands the answer to the
 * coroutine that opened the dialog. showMassAdjustDialog opens the route and suspends; the
 * constructor lays out the controls, draws the buttons once and starts load, which fetches the
 * employees and ends in fillList. Input handlers write into m_state, and render brings the buttons
 * back in line with it. The apply button pops the route with the result built from m_state, while
 * Cancel dismisses it without one.
 */
#include "features/hr/ui/mass_adjust_dialog.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/field_row.h"
#include "core/widgets/layers.h"
#include "core/widgets/script_name.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/spinner.h"
#include "features/hr/payroll/texts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMassWidth = 460;
// Added to the content width when the route is opened: 460 + 48 gives a dialog 508 wide.
constexpr int kMassPadding = 48;
constexpr int kMassListHeight = 280;
// Enough for three employees when the window is short.
constexpr int kMassListMinHeight = 170;

} // namespace

MassAdjustDialog::MassAdjustDialog(ApiClient &client, OverlayRoute &route, QWidget *parent) : QWidget(parent)
{
    ScriptName::set(this, QStringLiteral("massAdjustDialog"));
    setFixedWidth(kMassWidth);
    // The widget may not stand under anything but its parent yet, so the parent is asked for the
    // language first.
    const HrPayrollTexts texts(l10nOf(parent ? parent : this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // The first string of each pair is the value written to m_state.type, the second its label.
    // The starting choice is read from m_state, so control and state agree before the first click.
    m_type = new SegmentedChoice({{QStringLiteral("bonus"), texts.bonus()},
                                  {QStringLiteral("deduction"), texts.deduction()},
                                  {QStringLiteral("advance"), texts.advance()}},
                                 m_state.type);
    ScriptName::set(m_type, QStringLiteral("massType"));
    m_type->setCheckMark(false);
    connect(m_type, &SegmentedChoice::chosen, this, [this](const QString &value) { m_state.type = value; });
    column->addWidget(m_type);

    AppField::Params amount;
    amount.label = texts.amount();
    amount.number = true;
    amount.decimal = true;
    amount.decimals = 2;
    amount.autofocus = true;
    // Keeps the text as typed and renders at once, because the apply button has to be judged again
    // by canApply after an edit.
    amount.onChanged = [this](const QString &text) {
        m_state.amountText = text;
        render();
    };
    m_amount = new AppField(amount);
    ScriptName::set(m_amount, QStringLiteral("massAmount"));
    AppField::Params reason;
    reason.label = texts.reason();
    reason.onChanged = [this](const QString &text) { m_state.reasonText = text; };
    m_reason = new AppField(reason);
    ScriptName::set(m_reason, QStringLiteral("massReason"));
    column->addWidget(new FieldRow({m_amount, m_reason}));

    auto *heading = new QHBoxLayout;
    auto *employees = new QLabel(texts.employees());
    employees->setFont(AppText::font(14, 700));
    heading->addWidget(employees);
    heading->addStretch(1);
    m_selectAll = new QPushButton(texts.selectAll());
    ScriptName::set(m_selectAll, QStringLiteral("massSelectAll"));
    AppButtons::ghost(m_selectAll);
    // The state changes first and the boxes follow it. A box that changes here fires its toggled
    // handler, which finds the state already in agreement and flips nothing back. The closing
    // render also covers the case where no box changed.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        m_state.selectAll();
        for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
            it.value()->setChecked(m_state.selected.contains(it.key()));
        render();
    });
    heading->addWidget(m_selectAll);
    column->addLayout(heading);

    auto *frame = new QFrame;
    ScriptName::set(frame, QStringLiteral("massBox"));
    frame->setStyleSheet(QStringLiteral("QFrame#massBox { border: 1px solid %1; border-radius: 10px; background: white; }")
                             .arg(AppColors::rgb(0xE2E8F0).name()));
    frame->setMaximumHeight(kMassListHeight);
    frame->setMinimumHeight(kMassListMinHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    // Page 0 is the spinner and page 1 the list. fillList switches by index, so the order of the
    // two addWidget calls matters.
    m_box = new QStackedWidget;
    auto *waiting = new QWidget;
    auto *waitingLayout = new QHBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new Spinner(22, 2.5, AppColors::brand));
    waitingLayout->addStretch(1);
    m_box->addWidget(waiting);
    auto *scroll = new QScrollArea;
    ScriptName::set(scroll, QStringLiteral("massList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(12, 6, 12, 6);
    m_rows->setSpacing(2);
    scroll->setWidget(content);
    m_box->addWidget(scroll);
    frameLayout->addWidget(m_box);
    column->addWidget(frame);

    // Becomes null when the route is destroyed, so a late click on either button does nothing.
    QPointer<OverlayRoute> dialog(&route);
    auto *cancel = new QPushButton(texts.cancel());
    cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(cancel);
    connect(cancel, &QPushButton::clicked, this, [dialog] {
        if (dialog)
            dialog->dismiss();
    });
    m_apply = new QPushButton;
    ScriptName::set(m_apply, QStringLiteral("massApply"));
    AppButtons::confirm(m_apply);
    // canApply is asked again at the click and not left to the button's enabled state alone. The
    // popped value has to be a MassAdjustment, the type showMassAdjustDialog unwraps.
    connect(m_apply, &QPushButton::clicked, this, [this, dialog] {
        if (dialog && m_state.canApply())
            dialog->pop(m_state.result());
    });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(m_apply);
    column->addSpacing(4);
    column->addLayout(actions);
    // The apply button has no text until render runs, so it is drawn once before the request goes
    // out.
    render();
    Uncaught::detach(load(QPointer<MassAdjustDialog>(this), client));
}

// Static and given a guarded pointer, because the dialog can be closed while the request is out.
// The client is held by reference and must outlive the wait. Success and failure both end in
// fillList, so the spinner goes away in either case.
QCoro::Task<void> MassAdjustDialog::load(QPointer<MassAdjustDialog> self, ApiClient &client)
{
    const json::object query{{"is_active", true}, {"per_page", 100}, {"sort", "name"}, {"dir", "asc"}};
    try {
        const json::object reply = co_await client.get(QStringLiteral("/employees"), query);
        // From here on the dialog may be gone; self is not touched before this check.
        if (Layers::isClosed(self))
            co_return;
        QList<json::object> rows;
        // A reply without "data" gives an empty list, and elements that are not objects are
        // skipped. The rows are copied because the reply ends with this block.
        if (const json::array *data = Json::arrayAt(reply, "data"))
            for (const json::value &row : *data)
                if (const json::object *employee = row.if_object())
                    rows.append(*employee);
        self->m_state.loaded(std::move(rows));
    } catch (...) {
        if (Layers::isClosed(self))
            co_return;
        // The failure path clears the flag itself; render keeps "select all" disabled for as long
        // as it is set.
        self->m_state.loading = false;
        showError(self, std::current_exception());
    }
    self->fillList();
    self->render();
}

// Meant to run once per dialog: rows are appended without clearing, so a second call would show
// every employee twice.
void MassAdjustDialog::fillList()
{
    for (const json::object &row : m_state.employees) {
        const qint64 id = Json::integer(row, "id");
        auto *line = new QWidget;
        auto *lineLayout = new QVBoxLayout(line);
        lineLayout->setContentsMargins(0, 4, 0, 4);
        lineLayout->setSpacing(0);
        auto *check = new QCheckBox(Json::text(row, "name"));
        ScriptName::set(check, QStringLiteral("massEmployee:") + QString::number(id));
        check->setFont(AppText::font(13, 600));
        // Ticked before the signal is connected, so the starting state does not run through the
        // handler below.
        check->setChecked(m_state.selected.contains(id));
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            // Tells a user's click from a change that came out of m_state. Unticking a selected
            // employee gives on = false while the set still holds the id, so the state is toggled.
            // After "select all" both sides say true and nothing is toggled.
            if (on != m_state.selected.contains(id))
                m_state.toggle(id);
            render();
        });
        lineLayout->addWidget(check);
        const QString job = Json::text(row, "job_title").trimmed();
        if (!job.isEmpty()) {
            auto *subtitle = new QLabel(job);
            ScriptName::set(subtitle, QStringLiteral("massJob"));
            subtitle->setIndent(26);
            // A job title in the other script still lines up under its name.
            subtitle->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
                                   | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
            lineLayout->addWidget(subtitle);
        }
        m_rows->addWidget(line);
        m_checks.insert(id, check);
    }
    // Takes up the spare height, so a short list stays at the top.
    m_rows->addStretch(1);
    m_box->setCurrentIndex(1);
}

void MassAdjustDialog::render()
{
    const HrPayrollTexts texts(l10nOf(this));
    m_selectAll->setEnabled(!m_state.loading);
    m_apply->setText(texts.applyTo(m_state.selected.size()));
    m_apply->setEnabled(m_state.canApply());
}

// Gives nullopt when the context has no services, when the dialog does not open, or when it closes
// without an answer.
QCoro::Task<std::optional<MassAdjustment>> showMassAdjustDialog(QWidget *context)
{
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services())
        co_return std::nullopt;
    ApiClient &client = *scope->services()->api;
    const QString title = HrPayrollTexts(l10nOf(context)).applyToEmployees();
    OverlayRoute::Options options;
    options.minWidth = kMassWidth + kMassPadding;
    options.maxWidth = kMassWidth + kMassPadding;
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) { return Dialogs::alertContent(title, new MassAdjustDialog(client, route, context), {}); },
        options);
    if (!outcome)
        co_return std::nullopt;
    // The awaiter gets a bare pointer, so outcome has to stay in this coroutine's frame for the
    // whole wait.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    co_return Dialogs::valueAs<MassAdjustment>(value);
}
