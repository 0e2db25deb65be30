#pragma once

#include "core/utils/json.h"
#include "core/l10n/app_localizations.h"
#include "features/onboarding/ui/onboarding_step.h"
#include "features/onboarding/ui/step_parts.h"

#include <QList>
#include <QPointer>

#include <exception>
#include <optional>

class AppScope;
class QVBoxLayout;

// The store's branches with their cash boxes, added, edited and deleted on the spot; the step
// itself saves nothing, so "Next" only moves on.
class BranchesStep final : public OnboardingStep
{
    Q_OBJECT
public:
    explicit BranchesStep(QWidget *parent = nullptr);

    const std::optional<QList<json::object>> &branches() const { return m_branches; }
    bool hasError() const { return bool(m_error); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void attach(AppScope *scope);
    void build();
    void render();
    QWidget *row(const json::object &branch);
    QCoro::Task<> load();
    QCoro::Task<> form(std::optional<json::object> branch);
    QCoro::Task<> remove(json::object branch);

    QPointer<AppScope> m_scope;
    bool m_started = false;
    std::optional<QList<json::object>> m_branches;
    std::exception_ptr m_error;

    StepParts::Body m_body;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
