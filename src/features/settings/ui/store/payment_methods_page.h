#pragma once

#include "core/utils/json.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>

class ApiClient;
class AsyncButton;
class Clock;
class PaymentMethodsEditor;
class SessionCubit;

// The payment methods screen: the editor over the session's rules and a Save that writes the
// whole map into the store settings.
class PaymentMethodsPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1100;

    PaymentMethodsPage(ApiClient &api, SessionCubit &session, std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

    PaymentMethodsEditor *editor() const { return m_editor; }
    AsyncButton *saveButton() const { return m_save; }
    const json::object &lastMap() const { return m_map; }

    QCoro::Task<> save();

private:
    ApiClient &m_api;
    SessionCubit &m_session;
    json::object m_map;
    PaymentMethodsEditor *m_editor = nullptr;
    AsyncButton *m_save = nullptr;
};
