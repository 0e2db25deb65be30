#pragma once

#include "core/l10n/app_language.h"
#include "core/utils/cubit.h"
#include "core/utils/observable.h"

#include <QLocale>
#include <QString>

#include <QCoroTask>

class ApiClient;
class LocalDb;

// The interface language. Remembers the user's choice in the local database and, whenever a
// language is applied, tells the REST client which language the server should answer in and
// the date formats which month names to use.
class LocaleCubit final : public Cubit<QLocale>
{
public:
    // Meta entry: the code of the chosen language row.
    static constexpr const char *kLocaleKey = "locale";

    LocaleCubit(LocalDb &db, ApiClient &api, QObject *parent = nullptr);

    // Reads the saved choice (Egyptian Arabic when there is none) and applies it. Run once at
    // start-up, before the session is restored.
    QCoro::Task<void> load();
    // Stores and applies a language.
    QCoro::Task<void> set(QString code);
    // Applies a language without storing it: the first-run screen while the user browses.
    void preview(const QString &code);
    // Stores the language applied now (the previewed one).
    QCoro::Task<void> confirm();

    const AppLanguage &language() const { return languageOf(state()); }

    // False until the saved choice was read.
    bool loaded() const { return m_loaded; }
    // True once a language was chosen, now or in an earlier run.
    bool chosen() const { return m_chosen; }
    // Bumped by load, set and confirm (not by preview): the router re-checks its redirect.
    Observable<int> &revision() { return m_revision; }
    const Observable<int> &revision() const { return m_revision; }

    // Listeners of the revision are let go with the holder.
    void close() override;

private:
    void apply(const AppLanguage &language);

    LocalDb &m_db;
    ApiClient &m_api;
    Observable<int> m_revision{0};
    bool m_loaded = false;
    bool m_chosen = false;
};
