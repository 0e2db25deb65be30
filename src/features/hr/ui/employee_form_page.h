#pragma once

#include "core/widgets/retranslatable.h"
#include "features/hr/data/employee_form_rules.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class ApiClient;
class AppDropdown;
class AppField;
class ChoiceChip;
class QLabel;
class QVBoxLayout;
class SectionCard;
class SegmentedChoice;
class SessionCubit;
class SwitchRow;

// Creates or edits one employee and, for users who may manage sign-in accounts, the
// employee's own login with a role and its allowed branches. Closes with the saved employee
// map. Opened by id alone, it loads the employee first, so an edit never saves as a new one.
class EmployeeFormPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    struct Params
    {
        std::optional<json::object> employee{};
        bool loginDefault = false;
        // Load this employee first when no map was handed over.
        std::optional<qint64> employeeId{};
        // "New role" in the role picker: the role made on the spot, or none. Roles are the
        // staff screens' own; whoever builds the page hands their flow over.
        std::function<QCoro::Task<std::optional<json::object>>(QWidget *context)> createRole{};
    };

    EmployeeFormPage(ApiClient &api, SessionCubit &session, Params params, QWidget *parent = nullptr);

    // What was typed lives in the draft, so the form comes back in the new language with it.
    void retranslate() override;

    const EmployeeForm::Draft &draft() const { return m_d; }
    bool canLogin() const { return m_canLogin; }
    const QList<json::object> &roles() const { return m_roles; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load(qint64 id);
    QCoro::Task<> loadRoles();
    QCoro::Task<> save();
    QCoro::Task<> pickBranch(std::optional<qint64> value);
    QCoro::Task<> pickRole(std::optional<qint64> value);
    void showError(std::exception_ptr error, qint64 id);
    void build();
    void refresh();
    QList<json::object> branchList() const;
    void fillAllowedBranches();

    ApiClient &m_api;
    SessionCubit &m_session;
    Params m_params;
    EmployeeForm::Draft m_d;
    bool m_canLogin = false;
    bool m_ready = false;
    bool m_built = false;
    QList<json::object> m_roles;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_content = nullptr;

    QPointer<AppField> m_email, m_password, m_salary, m_start, m_end, m_name, m_phone;
    QPointer<AppDropdown> m_branch, m_role;
    QList<std::pair<qint64, ChoiceChip *>> m_branchChips;
    QList<ChoiceChip *> m_dayChips;
    QPointer<QWidget> m_allowed;
    QPointer<QLabel> m_branchNote;
    QPointer<SwitchRow> m_loginSwitch;
    QPointer<QWidget> m_loginFields;
};
