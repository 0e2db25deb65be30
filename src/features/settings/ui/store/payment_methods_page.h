#pragma once

#include "core/l10n/app_localizations.h"
#include "core/utils/json.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>

class ApiClient;
class AsyncButton;
class Clock;
class PaymentMethodsEditor;
class QVBoxLayout;
class SessionCubit;

// The payment methods screen: the editor over the session's rules and a Save that writes the
// whole map into the store settings.
class PaymentMethodsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1100;

    // `languageCode` ("ar", "ar_SA", "en") decides which methods start on when none are stored.
    PaymentMethodsPage(ApiClient &api, SessionCubit &session, const QString &languageCode, std::shared_ptr<Clock> clock,
                       QWidget *parent = nullptr);

    PaymentMethodsEditor *editor() const { return m_editor; }
    AsyncButton *saveButton() const { return m_save; }
    const json::object &lastMap() const { return m_map; }

    QCoro::Task<> save();

private:
    void build();

    ApiClient &m_api;
    SessionCubit &m_session;
    json::object m_map;
    PaymentMethodsEditor *m_editor = nullptr;
    AsyncButton *m_save = nullptr;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
