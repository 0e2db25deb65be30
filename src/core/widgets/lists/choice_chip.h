#pragma once

#include <QColor>
#include <QPushButton>

// A pill that is either chosen or not: tinted teal with a check when chosen, outlined when
// not. Choosing is the owner's business; the chip only reports clicks.
class ChoiceChip final : public QPushButton
{
    Q_OBJECT
public:
    explicit ChoiceChip(const QString &label, QWidget *parent = nullptr, char16_t icon = 0);

    void setSelected(bool selected);
    // A chip in a bar that highlights the chosen one by its tint alone shows no check.
    void setCheckMark(bool shown);
    // The leading icon in its own colour instead of the label's.
    void setIconColor(const QColor &color);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    bool m_selected = false;
    bool m_checkMark = true;
    QColor m_iconColor;
};
