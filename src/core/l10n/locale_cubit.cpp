/*
 * Applies the interface language and keeps the choice in the local database. Loading, storing and
 * previewing share one step that updates the REST client and the date formats before it emits the
 * new locale, so listeners already find both set.
 */
#include "core/l10n/locale_cubit.h"

#include "core/network/api_client.h"
#include "core/storage/local_db.h"
#include "core/utils/fmt.h"

LocaleCubit::LocaleCubit(LocalDb &db, ApiClient &api, QObject *parent)
    : Cubit<QLocale>(languageByCode(std::nullopt).locale, parent), m_db(db), m_api(api)
{
}

void LocaleCubit::apply(const AppLanguage &language)
{
    m_api.setAcceptLanguage(language.header());
    Fmt::setDateLocale(language.languageCode());
    emit(language.locale);
}

QCoro::Task<void> LocaleCubit::load()
{
    const std::optional<json::value> saved = m_db.getMeta<json::value>(QString::fromLatin1(kLocaleKey));
    // Any stored entry counts as a choice, even one that falls back to the default below.
    m_chosen = saved.has_value();
    // Anything but a known code, a value of another type included, is the default language.
    std::optional<QString> code;
    if (saved && saved->is_string())
        code = Json::qstr(saved->get_string());
    apply(languageByCode(code));
    // Set before the revision changes, so its listeners already see the loaded state.
    m_loaded = true;
    m_revision.set(m_revision.value() + 1);
    co_return;
}

QCoro::Task<void> LocaleCubit::set(QString code)
{
    const AppLanguage &language = languageByCode(code);
    // The matched row's code is stored, so an unknown code saves the default one. If storing
    // throws, the applied language stays as it was.
    m_db.setMeta(QString::fromLatin1(kLocaleKey), Json::jval(language.code));
    m_chosen = true;
    apply(language);
    m_revision.set(m_revision.value() + 1);
    co_return;
}

void LocaleCubit::preview(const QString &code)
{
    apply(languageByCode(code));
}

QCoro::Task<void> LocaleCubit::confirm()
{
    co_await set(language().code);
}

void LocaleCubit::close()
{
    m_revision.disconnect();
    Cubit<QLocale>::close();
}
