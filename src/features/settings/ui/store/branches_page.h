#pragma once

#include "core/l10n/app_localizations.h"
#include "core/utils/json.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class ApiClient;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SessionCubit;

// The branches screen: each branch with its cash box balance and warehouses, and for managers
// a menu to edit, add a warehouse or delete, and a button for a new branch.
class BranchesPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 820;

    BranchesPage(ApiClient &api, SessionCubit &session, QWidget *parent = nullptr);

    const std::optional<QList<json::object>> &branches() const { return m_branches; }
    QPushButton *newBranchButton() const { return m_new; }
    // The row menu of a branch (none when the user may not change anything).
    QToolButton *menuButton(qint64 branchId) const;

    QCoro::Task<> reload();
    QCoro::Task<> create();
    QCoro::Task<> edit(json::object branch);
    QCoro::Task<> addWarehouse(json::object branch);
    QCoro::Task<> remove(json::object branch);

private:
    void build();
    QCoro::Task<> run(QString method, QString path, std::optional<json::value> body);
    void render();
    QWidget *branchCard(const json::object &branch);

    ApiClient &m_api;
    SessionCubit &m_session;
    std::optional<QList<json::object>> m_branches;
    std::exception_ptr m_error;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_shown = nullptr;
    QPushButton *m_new = nullptr;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_frame = nullptr;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
