/*
 * Holds the receipt options being edited, lets a designer change them and sends them to the store
 * settings on save. The designer reports each change here; the page stores it and hands it back,
 * so both sides hold the same options.
 */
#pragma once

#include "core/l10n/app_localizations.h"
#include "core/printing/receipt_options.h"

#include <QWidget>

#include <QCoroTask>

#include <memory>

class ApiClient;
class AsyncButton;
class Clock;
class QVBoxLayout;
class ReceiptDesigner;
class SessionCubit;

// The store's receipt design: the designer over the store settings, saved with "Save".
class ReceiptDesignPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesignerHeight = 640;
    static constexpr int kMaxWidth = 900;

    ReceiptDesignPage(ApiClient &api, SessionCubit &sessions, std::shared_ptr<Clock> clock = nullptr,
                      QWidget *parent = nullptr);
    ~ReceiptDesignPage() override;

    const ReceiptOptions &options() const { return m_options; }
    ReceiptDesigner *designer() const { return m_designer; }
    AsyncButton *saveButton() const { return m_save; }

    QCoro::Task<> save();

private:
    void build();

    ApiClient &m_api;
    SessionCubit &m_sessions;
    // Held here because the designer keeps only a raw pointer to it, so it must outlive the
    // designer.
    std::shared_ptr<Clock> m_clock;
    ReceiptOptions m_options;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    ReceiptDesigner *m_designer = nullptr;
    AsyncButton *m_save = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
