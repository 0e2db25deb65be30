/*
 * Packs a table into an ExcelSheet with the store's name, a subtitle and the reading direction,
 * and hands it to ExcelIO::save with a suggested file name. What depends on the screen (services,
 * session, language) is read through the context widget before the coroutine first waits.
 */
#include "core/widgets/excel_export.h"

#include "core/auth/session.h"
#include "core/l10n/arabic_check.h"
#include "core/platform/file_selector.h"
#include "core/services/app_services.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"

#include <QLocale>

#include <stdexcept>

QString ExcelExport::fileBaseName(const QString &title, const QDateTime &now)
{
    return title + QStringLiteral(" - ") + Fmt::apiDate(now.date());
}

QString ExcelExport::defaultSubtitle(const Session &session, const QDateTime &now)
{
    QStringList parts;
    if (const std::optional<json::object> branch = session.branch())
        if (const QString name = Json::text(*branch, "name"); !name.isEmpty())
            parts << name;
    // The C locale keeps Latin digits in every interface language. Without a branch name the time
    // stands alone, with no separator.
    parts << QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH:mm"));
    return parts.join(QStringLiteral("  •  "));
}

QCoro::Task<std::optional<QString>> ExcelExport::saveSheet(QWidget *context, QStringList headers,
                                                           std::vector<ExcelRow> rows, QString title,
                                                           std::optional<QString> subtitle,
                                                           std::optional<ExcelRow> totals)
{
    AppScope *scope = scopeOf(context);
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the
    // call.
    if (!scope || !scope->services())
        throw std::logic_error("an export was asked outside the application's screens");
    AppServices &services = *scope->services();
    const Session session = sessionOf(context);
    // Read once, so that the default subtitle and the file name agree even around midnight.
    const QDateTime now = services.clock->now();
    // Only a missing subtitle is filled in; an empty one given by the caller stays empty.
    if (!subtitle)
        subtitle = defaultSubtitle(session, now);
    ExcelSheet sheet{.headers = std::move(headers),
                     .rows = std::move(rows),
                     .rightToLeft = ArabicCheck::isArabic(l10nOf(context)),
                     .storeName = session.storeName(),
                     .subtitle = *subtitle,
                     .title = title,
                     .totals = std::move(totals)};
    // Asked for the session of the screen: a workbook whose dialog is answered after that
    // session ended is not written.
    co_return co_await ExcelIO::save(*services.files, fileBaseName(title, now), std::move(sheet), sessionStillStands(context));
}
