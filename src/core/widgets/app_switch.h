#pragma once

#include <QAbstractButton>
#include <QString>

class QLabel;

// An on/off switch: a rounded track, teal when on, with a round knob. Checkable; `toggled`
// reports a change by the user or by `setChecked`.
class AppSwitch final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 24;

    explicit AppSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A settings line: a title, an optional grey subtitle under it and the switch at the end edge.
// A click anywhere on the line flips the switch.
class SwitchRow final : public QWidget
{
    Q_OBJECT
public:
    SwitchRow(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    AppSwitch *toggle() const { return m_switch; }
    bool isChecked() const;
    void setChecked(bool on);
    void setTexts(const QString &title, const QString &subtitle = {});

Q_SIGNALS:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    AppSwitch *m_switch;
};
