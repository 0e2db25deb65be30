#pragma once

#include "features/products/import/import_cubit.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppLocalizations;
class AsyncButton;
class QLabel;
class QPushButton;

// The texts that count what an import brings in, in the words of its kind: products,
// customers or suppliers. A contact row needs only its name, so its note asks for no price.
namespace ImportWording {
QString saveLabel(const AppLocalizations &l10n, const ImportSpec &spec, int rows);
QString noRows(const AppLocalizations &l10n, const ImportSpec &spec);
QString rowsLacking(const AppLocalizations &l10n, const ImportSpec &spec, int rows);
QString addedUpdated(const AppLocalizations &l10n, const ImportSpec &spec, int created, int updated);
} // namespace ImportWording

// The room a step keeps from the page's sides when the page is narrower than its column, as
// the bar under it and the other pages keep theirs.
inline constexpr int kWizardSideMargin = 16;

// `content` centred and kept within `width`, and never nearer the page's sides than
// kWizardSideMargin: a wide page shows it exactly as wide as `width`.
QWidget *wizardColumn(QWidget *content, int width);

// The three step captions in a row, joined by dividers; steps before the current one show a
// check mark, the current one its number in white on the accent and a bold caption, later
// ones a grey number and caption.
class WizardSteps final : public QWidget
{
    Q_OBJECT
public:
    explicit WizardSteps(QWidget *parent = nullptr);
    void setCurrent(int step);
    int current() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList captions() const;
    int m_current = 0;
};

// The bar under a step: "Back", a hint when there is no next step, and "Next" or the save
// button. Kept while the state keeps its kind, so a running save keeps its spinner.
class WizardBar final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        std::function<void()> back{};
        std::function<void()> next{};
        std::function<QCoro::Task<>()> save{};
        std::optional<QString> hint{};
        std::optional<QString> saveLabel{};
    };

    explicit WizardBar(Params params, QWidget *parent = nullptr);
    // New actions and texts; the kind of end button (next or save) stays what it was made.
    void update(Params params);

    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    AsyncButton *saveButton() const { return m_save; }
    QLabel *hintLabel() const { return m_hint; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawArrows();

    Params m_params;
    QPushButton *m_back = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_next = nullptr;
    AsyncButton *m_save = nullptr;
};

// The end of an import: what was added and updated, and the first 30 rows the service refused.
class WizardDone final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kListedErrors = 30;

    // The texts keep within `columnWidth`, centred; the scrolling area spans.
    WizardDone(const ImportDone &done, const ImportSpec &spec, int columnWidth, QWidget *parent = nullptr);
    // The refused rows as listed.
    QStringList listedErrors() const;
    QLabel *errorHeading() const { return m_errorHeading; }
    // Rows the service's records show saved without its own figures; none when there are none.
    QLabel *settledNote() const { return m_settledNote; }

private:
    QLabel *m_errorHeading = nullptr;
    QLabel *m_settledNote = nullptr;
    QList<QLabel *> m_errorLines;
};
