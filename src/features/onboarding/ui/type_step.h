#pragma once

#include "features/onboarding/ui/onboarding_step.h"

#include <QHash>
#include <QString>

class AsyncButton;
class QAbstractButton;
class QVBoxLayout;

// The first set-up step: the kind of store, chosen once. Confirming makes it final, gives the
// store the type's receipt design and this device the type's label design.
class TypeStep final : public OnboardingStep
{
    Q_OBJECT
public:
    static constexpr int kCardWidth = 228;

    explicit TypeStep(QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    void choose(const QString &key);
    QAbstractButton *card(const QString &key) const { return m_cards.value(key); }
    AsyncButton *confirmButton() const { return m_confirm; }
    // The feature chips under the description, in their order.
    QStringList chips() const;

    QCoro::Task<> confirm();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    QString m_key;
    QWidget *m_chipRow = nullptr;
    QHash<QString, QAbstractButton *> m_cards;
    AsyncButton *m_confirm = nullptr;
};
