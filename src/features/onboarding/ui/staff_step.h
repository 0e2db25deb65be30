#pragma once

#include "core/utils/json.h"
#include "core/l10n/app_localizations.h"
#include "features/onboarding/ui/onboarding_step.h"
#include "features/onboarding/ui/step_parts.h"

#include <QList>
#include <QPointer>

class AppScope;
class QVBoxLayout;

// The store's roles and the staff added during this visit, under the owner; roles and people
// are written by their own editors, and the step's button ends the set-up.
class StaffStep final : public OnboardingStep
{
    Q_OBJECT
public:
    explicit StaffStep(QWidget *parent = nullptr);

    const QList<json::object> &roles() const { return m_roles; }
    const QList<json::object> &people() const { return m_people; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void attach(AppScope *scope);
    void build();
    void render();
    QWidget *personRow(const json::object &person);
    QCoro::Task<> loadRoles();
    QCoro::Task<> newRole();
    QCoro::Task<> addPerson();

    QPointer<AppScope> m_scope;
    bool m_started = false;
    QList<json::object> m_roles;
    QList<json::object> m_people;

    StepParts::Body m_body;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
