#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoroTask>

#include <functional>

// A page of the store set-up. Its primary action saves the step's part and then calls `onNext`
// (never after a failure), which the wizard points at its own move to the next step.
class OnboardingStep : public QWidget
{
    Q_OBJECT
public:
    using Next = std::function<QCoro::Task<>()>;

    explicit OnboardingStep(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

    Next onNext; // set by the page to its next

protected:
    // Puts a step's frame in place of the one shown before: a step builds its frame again when
    // the language changes, and the old one goes only once the new one stands.
    void showFrame(QWidget *frame)
    {
        if (!m_root) {
            m_root = new QVBoxLayout(this);
            m_root->setContentsMargins(0, 0, 0, 0);
        }
        if (m_frame) {
            m_root->removeWidget(m_frame);
            m_frame->hide();
            m_frame->deleteLater();
        }
        m_frame = frame;
        m_root->addWidget(frame);
    }

    // Whether a frame was built yet (a language change before it has nothing to rebuild).
    bool hasFrame() const { return !m_frame.isNull(); }

private:
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_frame;
};
