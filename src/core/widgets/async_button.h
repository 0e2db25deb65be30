#pragma once

#include <QColor>
#include <QPushButton>

#include <QCoroTask>

#include <functional>
#include <optional>

class ElidedLabel;
class Kbd;
class QLabel;
class Spinner;

// The button of every REST write: one action at a time, a spinner while it runs, an error
// toast when it fails, and usable again afterwards. Presses while busy are ignored, so a
// double click saves once. Without an action the button is disabled.
class AsyncButton final : public QPushButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    struct Params
    {
        QString label{};
        Action onPressed{};                // none: disabled
        // An AppIcons glyph, drawn for the button's direction (AppIcons::alongLine): a forward
        // arrow points the way the label reads.
        std::optional<char16_t> icon{};
        std::optional<QColor> color{};     // filled in this colour instead of the confirm teal
        bool expand = true;                // take the full width offered
        std::optional<QString> shortcut{}; // shown as a dark key cap, e.g. "F12"
    };

    static constexpr int spinnerSize = 22;

    explicit AsyncButton(Params params, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setOnPressed(Action action);
    void setLabel(const QString &label);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void drawIcon();

    void press();
    QCoro::Task<> run();
    void setBusy(bool busy);

    Params m_params;
    bool m_busy = false;
    QWidget *m_content = nullptr;
    ElidedLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    Spinner *m_spinner = nullptr;
};
