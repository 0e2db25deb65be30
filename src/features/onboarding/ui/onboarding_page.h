#pragma once

#include "core/widgets/retranslatable.h"
#include "features/onboarding/data/onboarding_flow.h"
#include "features/onboarding/ui/onboarding_step.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class AppScope;
class LanguageSwitcher;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateSwitcher;
class WindowDots;

// The store set-up: a side list of the steps, the current step's screen over a bottom bar,
// and the window's own strip, as it lies outside the shell. It keeps no progress: each step
// starts afresh whenever it is entered, and leaving ends at Home with the session told the
// set-up is over.
class OnboardingPage final : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    static constexpr int kStripHeight = 44;
    static constexpr int kPanelWidth = 320;
    static constexpr int kFadeMs = 180;

    explicit OnboardingPage(AppScope &scope, QWidget *parent = nullptr);

    // Keeps the answers given so far across a language switch.
    void retranslate() override;

    int index() const { return m_index; }
    int lastIndex() const;
    bool asksType() const;
    QList<OnboardingFlow::Step> steps() const { return OnboardingFlow::steps(asksType()); }
    // The current step's control; none until the page has joined the application's tree.
    OnboardingStep *step() const { return m_step; }

    QPushButton *backButton() const { return m_back; }
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *skipAllButton() const { return m_skipAll; }
    LanguageSwitcher *languageSwitcher() const { return m_switcher; }
    WindowDots *dots() const { return m_dots; }
    QWidget *strip() const { return m_strip; }
    QWidget *sidePanel() const { return m_panel; }

    // On to the next step, or the end after the last. Saves nothing itself.
    QCoro::Task<> next();
    void back();
    QCoro::Task<> finish();
    // Asks first; the set-up ends only when confirmed.
    QCoro::Task<> skipAll();

protected:
    void changeEvent(QEvent *event) override;

private:
    void showStep();
    void renderChrome();

    AppScope &m_scope;
    // Read once: confirming the store type does not take its step away while the page lives.
    mutable std::optional<bool> m_askType;
    int m_index = 0;
    bool m_finishing = false;
    QPointer<OnboardingStep> m_step;

    QWidget *m_strip = nullptr;
    WindowDots *m_dots = nullptr;
    LanguageSwitcher *m_switcher = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_lead = nullptr;
    QVBoxLayout *m_tiles = nullptr;
    QPushButton *m_skipAll = nullptr;
    StateSwitcher *m_stage = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_skip = nullptr;
};
