#pragma once

#include <QWidget>

// A key cap naming a shortcut ("F12", "Ctrl K"). Always left to right. The dark look sits on
// filled buttons.
class Kbd final : public QWidget
{
    Q_OBJECT
public:
    explicit Kbd(QString label, bool dark = false, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    bool isDark() const { return m_dark; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_dark;
};
