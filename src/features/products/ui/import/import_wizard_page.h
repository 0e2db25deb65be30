#pragma once

#include "core/widgets/retranslatable.h"
#include "features/products/import/import_cubit.h"

#include <QWidget>

#include <QCoroTask>

class AppServices;
class LeaveGuard;
class PageScaffold;
class QVBoxLayout;
class WizardBar;
class WizardSteps;

// Imports products, customers or suppliers from a workbook in three steps: the file, its
// columns, the rows. Closes with true once the import is done.
class ImportWizardPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1100;

    ImportWizardPage(AppServices &services, ImportSpec spec, QWidget *parent = nullptr);
    ~ImportWizardPage() override;

    ImportCubit *cubit() const { return m_cubit; }
    LeaveGuard *guard() const { return m_guard; }
    PageScaffold *scaffold() const { return m_scaffold; }
    WizardSteps *steps() const { return m_steps; }
    WizardBar *bar() const { return m_bar; }
    QWidget *stepView() const { return m_view; }
    // The page's title for an import of this kind.
    static QString titleFor(const AppLocalizations &l10n, const ImportSpec &spec);

    QCoro::Task<> save();

public:
    // The file and the choices made stay; every step is drawn again in the new words.
    void retranslate() override;

private:
    void render();
    void renderBar();
    void load(QByteArray bytes);

    AppServices &m_services;
    ImportCubit *m_cubit;
    PageScaffold *m_scaffold = nullptr;
    LeaveGuard *m_guard = nullptr;
    WizardSteps *m_steps = nullptr;
    QVBoxLayout *m_viewSlot = nullptr;
    QVBoxLayout *m_barSlot = nullptr;
    QWidget *m_view = nullptr;
    // What stands in the page for the step view: the view itself, or a column holding it.
    QWidget *m_viewFrame = nullptr;
    WizardBar *m_bar = nullptr;
    QWidget *m_doneButton = nullptr;
    // The kind of state the step view and bar were made for; -1 before the first.
    int m_shownKind = -1;
    bool m_renderQueued = false;
};
