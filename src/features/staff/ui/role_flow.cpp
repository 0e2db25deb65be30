/*
 * Lists the roles, opens the role editor for a new one and lists them again to find what was
 * added. The caller gets none on every other way out: no services, a closed context, a cancelled
 * editor or an exception, which is shown while the context is still open.
 */
#include "features/staff/ui/staff_page.h"

#include "core/network/api_client.h"
#include "core/routing/paths.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "core/widgets/navigation.h"

#include <QPointer>

namespace RoleFlow {

QCoro::Task<std::optional<json::object>> createRole(QWidget *context)
{
    QPointer<QWidget> alive(context);
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services())
        co_return std::nullopt;
    ApiClient *client = scope->services()->api.get();
    try {
        // Each call is made before it is awaited: GCC 12 destroys temporaries of an awaited
        // expression twice (the role editor's arguments corrupted the heap on the way back).
        QCoro::Task<json::object> listing = client->get(QStringLiteral("/roles"));
        const json::object before = co_await std::move(listing);
        // The context may have closed during the request, and the editor is pushed from it.
        if (Layers::isClosed(alive))
            co_return std::nullopt;
        // The editor answers only with a bool, so the ids known beforehand are kept for newRole to
        // hold against the second list.
        const QList<qint64> known = RoleRules::roleIds(before);
        RoleEditorArgs args{std::nullopt, RoleRules::catalogue(before)};
        QCoro::Task<std::optional<bool>> editing = Nav::pushFor<bool>(alive, Paths::of(Paths::kRoleEditor), std::move(args));
        const std::optional<bool> saved = co_await std::move(editing);
        if (!saved.value_or(false))
            co_return std::nullopt;
        QCoro::Task<json::object> relisting = client->get(QStringLiteral("/roles"));
        const json::object after = co_await std::move(relisting);
        co_return RoleRules::newRole(known, after);
    } catch (...) {
        if (!Layers::isClosed(alive))
            showError(alive, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace RoleFlow
