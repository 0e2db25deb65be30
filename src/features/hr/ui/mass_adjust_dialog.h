#pragma once

#include "features/hr/data/payroll_rules.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

#include <optional>

class AppField;
class ApiClient;
class OverlayRoute;
class QCheckBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SegmentedChoice;

// One bonus, deduction or advance of the same amount for many employees: the active ones load
// ticked, and the dialog answers with the choice; the payroll tab sends it.
class MassAdjustDialog final : public QWidget
{
    Q_OBJECT
public:
    MassAdjustDialog(ApiClient &client, OverlayRoute &route, QWidget *parent = nullptr);

    const MassDialogState &state() const { return m_state; }
    SegmentedChoice *typeChoice() const { return m_type; }
    AppField *amountField() const { return m_amount; }
    AppField *reasonField() const { return m_reason; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *applyButton() const { return m_apply; }
    QCheckBox *checkFor(qint64 id) const { return m_checks.value(id); }

private:
    static QCoro::Task<void> load(QPointer<MassAdjustDialog> self, ApiClient &client);
    void fillList();
    void render();

    MassDialogState m_state;
    SegmentedChoice *m_type = nullptr;
    AppField *m_amount = nullptr;
    AppField *m_reason = nullptr;
    QPushButton *m_selectAll = nullptr;
    QStackedWidget *m_box = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QHash<qint64, QCheckBox *> m_checks;
    QPushButton *m_apply = nullptr;
};

QCoro::Task<std::optional<MassAdjustment>> showMassAdjustDialog(QWidget *context);
