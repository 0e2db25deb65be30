#pragma once

#include "core/utils/json.h"
#include "core/l10n/app_localizations.h"
#include "features/onboarding/ui/onboarding_step.h"
#include "features/onboarding/ui/step_parts.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

class AppScope;
class QVBoxLayout;

// The store's first product categories: the service's suggestions for the store's kind, kept
// or dropped one by one, the owner's own, and the way to the spreadsheet import. "Next" makes
// the chosen suggestions, syncs and moves on.
class CatalogStep final : public OnboardingStep
{
    Q_OBJECT
public:
    explicit CatalogStep(QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QStringList &suggestions() const { return m_suggestions; }
    const QSet<QString> &chosen() const { return m_chosen; }
    const QList<json::object> &categories() const { return m_categories; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void attach(AppScope *scope);
    void build();
    void render();
    QCoro::Task<> load();
    QCoro::Task<> addOwn();
    QCoro::Task<> importProducts();
    QCoro::Task<> apply();

    QPointer<AppScope> m_scope;
    bool m_started = false;
    bool m_loading = true;
    QList<json::object> m_categories;
    QStringList m_suggestions;
    QSet<QString> m_chosen;
    // Suggestions this visit already made: a "Next" after a failed one does not make them twice.
    QStringList m_created;

    StepParts::Body m_body;
    AppLocalizations::Language m_language = AppLocalizations::Language::English;
};
