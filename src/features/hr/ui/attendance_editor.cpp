/*
 * Shows one attendance record as a card and runs the dialog that corrects it. The card reads its
 * record once, when built; with the right permission its pencil opens the dialog. The editor
 * copies status and times out of the record into members, and each setter changes one of them and
 * calls render(), which works out what is visible and whether Save is enabled. A successful save
 * closes the route with true, showAttendanceEditor() hands that back to the card, and the card
 * then calls its callback. Widgets can be destroyed while a coroutine waits, so each one keeps
 * guarded pointers and tests them on resuming.
 */
#include "features/hr/ui/attendance_editor.h"

#include "core/errors/uncaught.h"
#include "core/network/api_client.h"
#include "core/services/app_services.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/layers.h"
#include "core/widgets/lists/choice_chip.h"
#include "core/widgets/script_name.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/surface_card.h"
#include "core/widgets/time_picker.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/texts.h"
#include "features/hr/ui/hr_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

constexpr char16_t kTileEditIcon = 0xE3C9;   // edit
constexpr char16_t kEditorClockIcon = 0xE8B5; // schedule
constexpr int kEditorWidth = 440;
constexpr QColor kEditorGrey = AppColors::rgb(0x475569);

// Fmt::time() is given a full date and time, so a fixed day merely carries the clock time and
// never reaches the screen. No time shows as a dash.
QString editorTimeText(const std::optional<QTime> &time)
{
    return time ? Fmt::time(QDateTime(QDate(2000, 1, 3), *time)) : QStringLiteral("\u2014");
}

// The radius is half the fixed side, 7 of 14, which makes the square label draw as a circle;
// change both together.
QLabel *tileDot(const QColor &tone)
{
    auto *dot = new QLabel;
    dot->setFixedSize(14, 14);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(tone.name()));
    return dot;
}

} // namespace

// With showName the title is the employee's name, blank when the record holds no employee object;
// otherwise it is the record's date. The same flag goes to the subtitle rule. Nothing here is
// refreshed later, so a changed record needs a new tile.
AttendanceTile::AttendanceTile(json::object record, bool showName, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_record(std::move(record)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("attendance:") + Json::text(m_record, "id"));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const QString status = Json::text(m_record, "status");
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    auto *card = new SurfaceCard;
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    row->addWidget(tileDot(HrColors::ofStatus(status)), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString title;
    if (showName) {
        const json::object *employee = Json::objectAt(m_record, "employee");
        title = employee ? Json::text(*employee, "name") : QString();
    } else {
        title = Fmt::date(Json::textOpt(m_record, "date"));
    }
    m_title = new QLabel(HrText::atStart(title));
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_title->setFont(AppText::font(14, 700));
    texts->addWidget(m_title);
    m_subtitle = new QLabel(HrText::atStart(AttendanceRules::subtitle(l10n, m_record, showName)));
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    m_subtitle->setFont(AppText::font(12));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto *chip = new StatusChip(HrLabels::attendanceLabel(l10n, status), HrColors::ofStatus(status));
    chip->setObjectName(QStringLiteral("statusChip"));
    row->addWidget(chip, 0, Qt::AlignVCenter);
    // Without the permission no button is made and m_edit stays null, so callers of editButton()
    // have to allow for null.
    if (can(parent ? parent : this, QStringLiteral("attendance.record"))) {
        m_edit = new QToolButton;
        m_edit->setIcon(AppIcons::icon(kTileEditIcon, AppColors::muted));
        // One per record: a script tells the rows apart.
        ScriptName::set(m_edit, QStringLiteral("editAttendance:") + Json::text(m_record, "id"));
        m_edit->setToolTip(HrTexts(l10n).editAttendance());
        AppButtons::icon(m_edit);
        connect(m_edit, &QToolButton::clicked, this, [this] {
            QPointer<AttendanceTile> self(this);
            // The lambda captures nothing and takes the tile and record as parameters, because a
            // coroutine copies its parameters into its own frame. Captures would live in the
            // temporary lambda object, which is gone once the first wait returns control here.
            Uncaught::detach([](QPointer<AttendanceTile> tile, json::object record) -> QCoro::Task<void> {
                const bool saved = co_await showAttendanceEditor(tile, record);
                // The tile may have been destroyed while the dialog was open, so it is checked
                // before its callback is read. The callback is tested too, since calling an empty
                // std::function throws.
                if (saved && !Layers::isClosed(tile) && tile->m_onChanged)
                    tile->m_onChanged();
            }(self, m_record));
        });
        row->addWidget(m_edit, 0, Qt::AlignVCenter);
    }
}

// Drops the first character of the label's text, the mark that HrText::atStart() puts before it in
// the constructor. subtitle() does the same, so both depend on that mark being a single character.
QString AttendanceTile::title() const
{
    return m_title->text().mid(1);
}

QString AttendanceTile::subtitle() const
{
    return m_subtitle->text().mid(1);
}

// The route is held by reference and has to outlive the editor's direct use of it; the handlers
// that may run late go through a QPointer instead. Labels and scope are looked up from the parent
// when there is one, otherwise from the editor itself.
AttendanceEditor::AttendanceEditor(json::object record, OverlayRoute &route, QWidget *parent)
    : QWidget(parent), m_record(std::move(record)), m_route(route), m_scope(scopeOf(parent ? parent : this))
{
    setObjectName(QStringLiteral("attendanceEditor"));
    const AppLocalizations &l10n = l10nOf(parent ? parent : this);
    const HrTexts texts(l10n);
    m_status = Json::text(m_record, "status");
    m_in = AttendanceRules::timeOf(Json::textOpt(m_record, "check_in"));
    m_out = AttendanceRules::timeOf(Json::textOpt(m_record, "check_out"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *date = new QLabel(Fmt::date(Json::textOpt(m_record, "date")));
    date->setStyleSheet(QStringLiteral("color: %1;").arg(kEditorGrey.name()));
    column->addWidget(date);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    // Chips are appended in the order of HrLabels::statuses(), and render() pairs the two lists by
    // index. Skipping or reordering a chip here would highlight the wrong status.
    for (const QString &status : HrLabels::statuses()) {
        auto *chip = new ChoiceChip(HrLabels::attendanceLabel(l10n, status));
        ScriptName::set(chip, QStringLiteral("status:") + status);
        connect(chip, &QPushButton::clicked, this, [this, status] { setStatus(status); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chips);

    // The times and the late minutes share one container, so render() hides or shows them with a
    // single call.
    m_worked = new QWidget;
    auto *worked = new QVBoxLayout(m_worked);
    worked->setContentsMargins(0, 0, 0, 0);
    worked->setSpacing(12);
    auto *times = new QHBoxLayout;
    times->setSpacing(8);
    m_inButton = new QPushButton(AppIcons::icon(kEditorClockIcon, AppColors::text), {});
    ScriptName::set(m_inButton, QStringLiteral("checkInTime"));
    m_outButton = new QPushButton(AppIcons::icon(kEditorClockIcon, AppColors::text), {});
    m_outButton->setObjectName(QStringLiteral("checkOutTime"));
    for (QPushButton *button : {m_inButton, m_outButton}) {
        AppButtons::secondary(button);
        button->setIconSize({18, 18});
        times->addWidget(button, 1);
    }
    connect(m_inButton, &QPushButton::clicked, this, [this] { Uncaught::detach(pick(true)); });
    connect(m_outButton, &QPushButton::clicked, this, [this] { Uncaught::detach(pick(false)); });
    worked->addLayout(times);
    // The field starts empty, and its text is read only when body() is built; typing in it does
    // not go through render().
    m_late = new AppField({.label = texts.lateMinutesHelp(), .number = true, .decimal = false});
    m_late->setObjectName(QStringLiteral("lateMinutes"));
    // Whole minutes only: no sign, no decimals.
    m_late->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_late));
    worked->addWidget(m_late);
    column->addWidget(m_worked);

    m_warning = new QLabel(texts.outBeforeIn());
    m_warning->setObjectName(QStringLiteral("timesWarning"));
    m_warning->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::Tone::red.name()));
    column->addWidget(m_warning);

    auto *cancel = new QPushButton(texts.cancel());
    cancel->setObjectName(QStringLiteral("cancel"));
    AppButtons::ghost(cancel);
    // The click handler keeps a guarded pointer rather than the reference, so a click that arrives
    // after the route is gone does nothing.
    QPointer<OverlayRoute> dialog(&m_route);
    connect(cancel, &QPushButton::clicked, this, [dialog] {
        if (dialog)
            dialog->dismiss();
    });
    m_save = new QPushButton(texts.save());
    ScriptName::set(m_save, QStringLiteral("save"));
    AppButtons::confirm(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { Uncaught::detach(save()); });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(m_save);
    column->addSpacing(8);
    column->addLayout(actions);
    // Has to come last: it touches the chips, both time buttons, the warning and the Save button,
    // all created above.
    render();
}

// The times are left alone, so switching to a status without work and back again brings the same
// times into view.
void AttendanceEditor::setStatus(const QString &status)
{
    m_status = status;
    render();
}

void AttendanceEditor::setCheckIn(std::optional<QTime> time)
{
    m_in = time;
    render();
}

void AttendanceEditor::setCheckOut(std::optional<QTime> time)
{
    m_out = time;
    render();
}

// Derives the whole display from m_status, m_in and m_out, so every change to them must be
// followed by this call. A status that matches no chip leaves them all unselected.
void AttendanceEditor::render()
{
    const HrTexts texts(l10nOf(this));
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(HrLabels::statuses().at(i) == m_status);
    const bool worked = AttendanceRules::worked(m_status);
    m_worked->setVisible(worked);
    m_inButton->setText(texts.checkIn() + QStringLiteral(": ") + editorTimeText(m_in));
    m_outButton->setText(texts.checkOut() + QStringLiteral(": ") + editorTimeText(m_out));
    // The times count only for a worked status. If the rule rejects the pair, the warning shows
    // and Save is disabled; choosing a status without work hides the times and enables Save again.
    const bool wrong = worked && AttendanceRules::outNotAfterIn(m_in, m_out);
    m_warning->setVisible(wrong);
    m_save->setEnabled(!wrong);
}

// Opens the picker at the time already set, or at 09:00 when there is none. Cancelling changes
// nothing: an empty check-out still shows the dash, not 09:00.
QCoro::Task<void> AttendanceEditor::pick(bool in)
{
    QPointer<AttendanceEditor> self(this);
    const std::optional<QTime> current = in ? m_in : m_out;
    const std::optional<QTime> chosen = co_await pickTime(this, current.value_or(QTime(9, 0)));
    if (!self || !chosen)
        co_return;
    in ? setCheckIn(*chosen) : setCheckOut(*chosen);
}

// Passes on the times even while they are hidden and the late minutes as raw text;
// AttendanceRules::body() decides what is posted.
std::optional<json::object> AttendanceEditor::body() const
{
    return AttendanceRules::body(m_record, m_status, m_in, m_out, m_late->text());
}

// Both pointers are taken before the wait, and after it only these locals are used, as the editor
// may no longer exist. Each failure, including the two thrown here, ends in the same catch block:
// the error is shown and the dialog stays open with its input intact.
QCoro::Task<void> AttendanceEditor::save()
{
    QPointer<AttendanceEditor> self(this);
    QPointer<OverlayRoute> dialog(&m_route);
    try {
        const std::optional<qint64> id = AttendanceRules::employeeId(m_record);
        const std::optional<json::object> payload = body();
        if (!id || !payload)
            throw std::runtime_error("The attendance record has no employee or no day.");
        AppScope *scope = m_scope;
        if (!scope || !scope->services())
            throw std::runtime_error("The attendance editor was opened outside the application.");
        co_await scope->services()->api->post(QStringLiteral("/employees/%1/attendance").arg(*id), json::value(*payload));
    } catch (...) {
        if (self)
            showError(self, std::current_exception());
        co_return;
    }
    // Reached only after the post succeeded. This true is what showAttendanceEditor() finally
    // answers.
    if (dialog)
        dialog->pop(true);
}

// The record is taken by value because the coroutine outlives the call that started it. If the
// record has no employee object, the title simply ends after the bullet.
QCoro::Task<bool> showAttendanceEditor(QWidget *context, json::object record)
{
    const HrTexts texts(l10nOf(context));
    const json::object *employee = Json::objectAt(record, "employee");
    const QString title = texts.editAttendance() + QStringLiteral(" \u2022 ") + (employee ? Json::text(*employee, "name") : QString());
    OverlayRoute::Options options;
    options.maxWidth = kEditorWidth;
    options.minWidth = kEditorWidth;
    // The builder captures by reference; title, record and context live in this coroutine's frame,
    // which lasts until the dialog has answered. The opening screen is passed as parent so that
    // the editor finds the application's scope through it.
    auto outcome = Dialogs::open(
        context,
        [&](OverlayRoute &route) {
            return Dialogs::alertContent(title, new AttendanceEditor(record, route, context), {});
        },
        options);
    if (!outcome)
        co_return false;
    // The awaiter gets a bare pointer, so outcome must stay in scope until the wait is over.
    OverlayAwaiter waiting{outcome.get()};
    const std::optional<std::any> value = co_await waiting;
    // A dialog closed without a value, or with one that is not a bool, counts as not saved.
    co_return Dialogs::valueAs<bool>(value).value_or(false);
}
