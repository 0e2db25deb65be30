/*
 * Builds an UnsureWrite from a sheet: placeOf finds the database, tenant and clock through the
 * widget's scope, and guardOf supplies the check asked before sending.
 */
#include "core/widgets/write_doubts.h"

#include "core/auth/session.h"
#include "core/services/app_services.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"

#include <QPointer>
#include <QWidget>

namespace WriteDoubts {

UnsureWrite::Guard guardOf(QWidget *sheet)
{
    // The session check is taken now, at the press, while the QPointer turns null if the sheet is
    // deleted, so the guard can outlive the sheet.
    return [alive = QPointer<QWidget>(sheet), session = sessionStillStands(sheet)] {
        return !Layers::isClosed(alive) && session();
    };
}

UnsureWrite::Place placeOf(const QWidget *context, QString kind, QString target)
{
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services() || !scope->services()->db)
        throw NoActiveSession("A write kept in doubt needs the application's database");
    AppServices &services = *scope->services();
    // Database and clock are borrowed from the services, which must outlive the place.
    return UnsureWrite::Place{services.db.get(), sessionOf(context).tenantId(), std::move(kind), std::move(target),
                              services.clock.get()};
}

UnsureWrite pressedOn(QWidget *sheet, QString kind, QString target, UnsureWrite::CheckOf checkOf)
{
    return UnsureWrite(placeOf(sheet, std::move(kind), std::move(target)), std::move(checkOf), guardOf(sheet));
}

} // namespace WriteDoubts
