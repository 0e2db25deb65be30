#pragma once

#include "core/utils/json.h"
#include "features/staff/data/role_rules.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class ApiClient;
class AppField;
class AsyncButton;
class QVBoxLayout;

// The roles screen: a grid of role cards under the desk page's title.
class StaffPage final : public QWidget
{
    Q_OBJECT
public:
    explicit StaffPage(ApiClient &client, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    ApiClient &m_client;
    bool m_built = false;
};

// The roles as cards after a first "New role" card. Loads when first shown, after a saved or
// deleted role and on "Try again".
class RolesGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit RolesGrid(ApiClient &client, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    const std::optional<json::object> &reply() const { return m_reply; }
    // The cards in order, the "New role" card first.
    QList<QWidget *> cards() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void open(std::optional<json::object> role);

    ApiClient &m_client;
    std::optional<json::object> m_reply;
    std::exception_ptr m_error;
    bool m_loaded = false;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
};

// What the role editor's route carries: the role (none for a new one) and the catalogue.
struct RoleEditorArgs
{
    std::optional<json::object> role;
    QList<RoleRules::PermissionGroup> catalogue;
};

// The editing page of one role: name, description and the catalogue's tick boxes. Closes with
// true after a save or a delete.
class RoleEditor final : public QWidget
{
    Q_OBJECT
public:
    RoleEditor(ApiClient &client, RoleEditorArgs args, QWidget *parent = nullptr);

    const RoleRules::PermissionSet &perms() const { return m_perms; }
    AppField *nameField() const { return m_name; }
    AppField *descriptionField() const { return m_desc; }
    AsyncButton *saveButton() const { return m_save; }
    // The group boxes in catalogue order.
    const QList<QCheckBox *> &groupBoxes() const { return m_groupBoxes; }
    QCheckBox *itemBox(const QString &key) const;

    QCoro::Task<void> save();
    QCoro::Task<void> remove();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Built once the page stands in its window, where its language is known.
    void build();
    void renderTicks();

    ApiClient &m_client;
    RoleEditorArgs m_args;
    RoleRules::PermissionSet m_perms;
    AppField *m_name = nullptr;
    AppField *m_desc = nullptr;
    AsyncButton *m_save = nullptr;
    QList<QCheckBox *> m_groupBoxes;
    QList<QCheckBox *> m_itemBoxes;
};

namespace RoleFlow {

// Makes a role on the spot: the new role, or none when cancelled or a request failed.
QCoro::Task<std::optional<json::object>> createRole(QWidget *context);

} // namespace RoleFlow
