#include "features/settings/data/sync_center_state.h"

#include "core/sync/sync_cubit.h"
#include "core/sync/sync_service.h"
#include "core/utils/fmt.h"

namespace {

const QString kSeparator = QStringLiteral(" \u2022 ");

} // namespace

SyncCenterPageState::SyncCenterPageState(SyncService &service, SyncCubit &sync, QObject *parent)
    : Cubit<SyncCenterRows>({}, parent), m_service(service), m_sync(&sync)
{
    QObject::connect(&sync, &CubitBase::changed, this, [this] { load(); });
    load();
}

void SyncCenterPageState::load()
{
    if (isClosed())
        return;
    emit({m_service.pending()});
}

void SyncCenterPageState::discard(const QString &uuid)
{
    m_service.discard(uuid);
    // The count changes, so the holder publishes and the rows are read again through it;
    // read them here too in case the count stood still (an unknown key).
    if (m_sync)
        m_sync->refreshPending();
    load();
}

bool SyncCenterPageState::isRefused(const json::object &record)
{
    const json::value *error = record.if_contains(SyncService::kErrorKey);
    return error && !error->is_null();
}

QString SyncCenterPageState::refusal(const json::object &record)
{
    if (!isRefused(record))
        return {};
    const json::value &error = record.at(SyncService::kErrorKey);
    // A service that refuses with a structure rather than a sentence still gets shown.
    return error.is_string() || error.is_number() || error.is_bool() ? Json::text(error)
                                                                      : QString::fromUtf8(Json::write(error));
}

QString SyncCenterPageState::title(const json::object &record)
{
    const std::optional<QString> created = Json::textOpt(record, SyncService::kCreatedAtKey);
    return Json::text(record, SyncService::kEntityKey) + kSeparator + Fmt::dateTime(created);
}
