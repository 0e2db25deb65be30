#include "features/hr/ui/kiosk_page.h"

#include "core/errors/api_exception.h"
#include "core/errors/friendly_error.h"
#include "core/errors/uncaught.h"
#include "core/l10n/bidi.h"
#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/desk/desk_top_bar.h"
#include "core/widgets/hardware_scanner_listener.h"
#include "core/widgets/layers.h"
#include "features/hr/data/hr_rules.h"
#include "features/hr/texts.h"
#include "features/hr/ui/hr_labels.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr char16_t kKioskBadgeIcon = 0xEA67; // badge
constexpr QColor kKioskTeal = AppColors::brand;
constexpr QColor kKioskGrey = AppColors::rgb(0x475569);
constexpr std::chrono::milliseconds kKioskKeyGap{60};
constexpr const char *kKioskEmployeesPath = "/employees";

// What the kiosk says of a scan that may or may not have punched: the words of every lost
// answer, in red, with nothing kept.
QString kioskNotSure(const QWidget *page)
{
    return friendlyError(l10nOf(page), std::make_exception_ptr(ApiException::unsure()));
}

// The employee's day as the service holds it now. None when the list does not hold the
// employee. Throws ApiException.
QCoro::Task<std::optional<KioskRules::Day>> kioskDay(ApiClient *client, qint64 employeeId, QString name)
{
    const json::object reply = co_await client->get(QLatin1String(kKioskEmployeesPath), KioskRules::employeeQuery(name));
    co_return KioskRules::dayOf(reply, employeeId);
}

} // namespace

KioskPage::KioskPage(ApiClient &client, LocalDb &db, SyncService &sync, SyncCubit *syncCubit, Clock &clock,
                     QWidget *parent)
    : QWidget(parent), m_client(client), m_db(db), m_sync(sync), m_syncCubit(syncCubit), m_clock(clock)
{
    setObjectName(QStringLiteral("kioskPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new DeskTopBar({.icon = kKioskBadgeIcon, .back = true});
    layout->addWidget(m_bar);

    auto *column = new QVBoxLayout;
    column->setSpacing(16);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::icon(kKioskBadgeIcon, kKioskTeal).pixmap(120, 120));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    m_heading = new QLabel;
    m_heading->setFont(AppText::font(26, 700));
    m_heading->setAlignment(Qt::AlignCenter);
    column->addWidget(m_heading);
    m_clockLabel = new QLabel;
    m_clockLabel->setObjectName(QStringLiteral("kioskClock"));
    m_clockLabel->setFont(AppText::font(40, 700));
    m_clockLabel->setAlignment(Qt::AlignCenter);
    QPalette clockColours = m_clockLabel->palette();
    clockColours.setColor(QPalette::WindowText, kKioskGrey);
    m_clockLabel->setPalette(clockColours);
    column->addWidget(m_clockLabel);

    m_box = new QFrame;
    m_box->setObjectName(QStringLiteral("kioskResult"));
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(24, 16, 24, 16);
    m_result = new QLabel;
    m_result->setObjectName(QStringLiteral("kioskMessage"));
    m_result->setFont(AppText::font(22, 700));
    m_result->setAlignment(Qt::AlignCenter);
    m_result->setWordWrap(true);
    boxLayout->addWidget(m_result);
    auto *boxRow = new QHBoxLayout;
    boxRow->addStretch(1);
    boxRow->addWidget(m_box);
    boxRow->addStretch(1);
    column->addLayout(boxRow);
    column->addStretch(1);
    layout->addLayout(column, 1);

    m_scanner = new HardwareScannerListener(
        this, [this](const QString &code) { scan(code); }, kMinBadgeLength, kKioskKeyGap, &m_clock);
    m_timer = m_clock.timer();
    m_timer->startRepeating(1000, [this] { tick(); });
    render();
}

KioskPage::~KioskPage() = default;

QString KioskPage::clockText() const
{
    return Fmt::time(m_clock.now());
}

void KioskPage::tick()
{
    m_clockLabel->setText(clockText());
}

void KioskPage::render()
{
    const HrTexts texts(l10nOf(this));
    m_bar->setTitle(texts.attendanceKiosk());
    m_heading->setText(texts.scanBadge());
    tick();
    m_box->setVisible(m_message.has_value());
    if (!m_message)
        return;
    const QColor tone = m_ok ? AppColors::Tone::green : AppColors::Tone::red;
    // The name may be in the other script than the time or the word after it: closed on its
    // own, it keeps its place at the start of the line.
    const QString mark = QStringLiteral(" \u2705 ");
    const qsizetype at = m_message->indexOf(mark);
    const QString shown = at < 0 ? *m_message : Bidi::closed(m_message->left(at), layoutDirection()) + m_message->mid(at);
    m_result->setText(HrText::atStart(shown));
    m_result->setProperty("ok", m_ok);
    m_box->setStyleSheet(QStringLiteral("QFrame#kioskResult { background: %1; border-radius: 12px; }")
                             .arg(AppColors::withOpacity(tone, 0.10).name(QColor::HexArgb)));
    m_result->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(tone.name()));
}

void KioskPage::show(const QString &text, bool ok)
{
    if (Layers::isClosed(this))
        return;
    m_message = text;
    m_ok = ok;
    render();
}

void KioskPage::scan(const QString &badge)
{
    // The punch happened when the badge was read: an offline fallback that runs after the
    // request's time-out must not stamp it later.
    Uncaught::detach(punch(badge, m_clock.now()));
}

QCoro::Task<void> KioskPage::punch(QString badge, QDateTime scannedAt)
{
    QPointer<KioskPage> self(this);
    ApiClient *client = &m_client;
    const std::optional<StoredRecord<qint64>> employee = localEmployee(badge);
    // The day before this scan leaves: should its answer be lost, only a punch this day does
    // not hold is the scan's. A second scan minutes after the first would otherwise be taken
    // for the first, greeted, and never kept.
    std::optional<KioskRules::Day> before;
    if (employee) {
        try {
            before = co_await kioskDay(client, employee->key, Json::text(employee->value, "name"));
        } catch (const ApiException &error) {
            if (!self)
                co_return;
            if (error.statusCode() == 0) {
                // No network: the scan has not left, so it surely is not at the service.
                self->queue(*employee, scannedAt);
                co_return;
            }
            // The service answered but would not say: the scan goes on, and a lost answer to
            // it cannot be settled.
        }
        if (!self)
            co_return;
    }

    json::object body;
    body["badge"] = Json::jval(badge);
    std::optional<json::object> reply;
    std::optional<ApiException> failure;
    try {
        reply = co_await client->post(QStringLiteral("/attendance/scan"), json::value(body));
    } catch (const ApiException &error) {
        failure = error;
    }
    if (!self)
        co_return;
    const HrTexts texts(l10nOf(self));
    if (reply) {
        const json::object *data = Json::objectAt(*reply, "data");
        const json::object *named = data ? Json::objectAt(*data, "employee") : nullptr;
        if (!named) {
            // A reply that names nobody punched nobody we can greet: saying so beats leaving
            // the last person's green greeting on screen.
            self->show(texts.somethingWrong(), false);
            co_return;
        }
        self->greet(Json::text(*named, "name"));
        co_return;
    }
    if (failure->statusCode() != 0) {
        self->show(failure->message(), false);
        co_return;
    }
    if (!failure->outcomeUnknown()) {
        self->offline(badge, scannedAt);
        co_return;
    }
    // The scan went out and no answer came: the service may have punched already, and the
    // same punch sent again later would be a check-out in the same second.
    if (!employee || !before) {
        // Nothing to compare with: whether the punch was taken cannot be learnt here.
        self->show(kioskNotSure(self), false);
        co_return;
    }
    std::optional<KioskRules::Day> after;
    try {
        after = co_await kioskDay(client, employee->key, Json::text(employee->value, "name"));
    } catch (const ApiException &) {
        // Still not known: the page says so rather than guess.
    }
    if (!self)
        co_return;
    if (!after) {
        self->show(kioskNotSure(self), false);
        co_return;
    }
    if (KioskRules::punchedSince(*before, *after)) {
        self->greet(Json::text(employee->value, "name"));
        co_return;
    }
    // The service surely has no punch of this scan: it waits in the outbox like one made
    // offline.
    self->queue(*employee, scannedAt);
}

std::optional<StoredRecord<qint64>> KioskPage::localEmployee(const QString &badge) const
{
    const QString uuid = KioskRules::badgeUuid(badge);
    if (uuid.isEmpty())
        return std::nullopt;
    auto matches = m_db.find(LocalDb::employees, {.where = [&uuid](const json::object &row) {
                                                     return Json::text(row, "uuid") == uuid;
                                                 },
                                                 .limit = 1});
    if (matches.empty())
        return std::nullopt;
    return std::move(matches.front());
}

void KioskPage::offline(const QString &badge, const QDateTime &scannedAt)
{
    const std::optional<StoredRecord<qint64>> match = localEmployee(badge);
    if (!match) {
        show(HrTexts(l10nOf(this)).somethingWrong(), false);
        return;
    }
    queue(*match, scannedAt);
}

void KioskPage::greet(const QString &name)
{
    show(name + QStringLiteral(" \u2705 ") + Fmt::time(m_clock.now()), true);
}

void KioskPage::queue(const StoredRecord<qint64> &employee, const QDateTime &scannedAt)
{
    const QString name = Json::text(employee.value, "name");
    const LocalDb::Written written = m_sync.queueOperation(
        SyncService::newId(), QStringLiteral("attendance"), KioskRules::offlinePayload(employee.key, scannedAt));
    if (m_syncCubit)
        m_syncCubit->refreshPending();
    // The punch is said kept once it is on the disk.
    written.onDone([page = QPointer<KioskPage>(this), name](const std::exception_ptr &failure) {
        if (!page)
            return;
        if (failure) {
            page->show(friendlyError(l10nOf(page), failure), false);
            return;
        }
        page->show(name + QStringLiteral(" \u2705 (") + HrTexts(l10nOf(page)).offline() + QLatin1Char(')'), true);
    });
}
