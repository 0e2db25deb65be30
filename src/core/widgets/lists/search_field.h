#pragma once

#include "core/utils/clock.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Kbd;
class QLabel;
class QLineEdit;
class QToolButton;

// A page's search box. What the user types is reported, trimmed, 350 ms after the last
// change, so a burst of keys costs one request. Ctrl+K and Ctrl+F reach it through
// PageSearch.
class SearchField final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int debounceMs = 350;
    // Wider than this, an empty unfocused field shows the "Ctrl K" key cap.
    static constexpr int kbdMinWidth = 260;

    struct Params
    {
        std::function<void(const QString &)> onChanged;
        std::optional<QString> hint;
        bool autofocus = false;
        Clock *clock = nullptr; // none: the system clock
    };

    explicit SearchField(Params params, QWidget *parent = nullptr);
    ~SearchField() override;

    QLineEdit *edit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }
    Kbd *kbd() const { return m_kbd; }
    QString text() const;
    // Empties the field, as its clear button does.
    void clear();
    bool isPending() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void schedule();
    void updateEnd();
    void retranslate();
    bool escape();

    Params m_params;
    std::unique_ptr<ClockTimer> m_timer;
    QLabel *m_icon;
    QLineEdit *m_edit;
    QToolButton *m_clear;
    Kbd *m_kbd;
    bool m_focusedOnce = false;
};
