#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>

class Tween;

// One entry of the navigation: an icon with its label (or the icon alone in the compact
// title bar), the full-width rail style in the side navigation, a keyboard hint as tooltip.
class NavPill final : public QAbstractButton
{
    Q_OBJECT
public:
    NavPill(char16_t icon, QString label, bool selected, bool iconOnly, bool rail, std::optional<QString> shortcut,
            std::function<void()> onTap, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    bool selected() const { return m_selected; }
    bool iconOnly() const { return m_iconOnly; }
    bool rail() const { return m_rail; }
    const std::optional<QString> &shortcut() const { return m_shortcut; }
    bool hovered() const { return m_hovered; }

    static constexpr int kBarMs = 260;
    static constexpr int kSlideMs = 180;
    static constexpr int kStateMs = 120;
    static constexpr qreal kPressedScale = 0.97;

    // Where each motion stands: the indicator bar's height in px, the hovered icon's slide
    // (0 to 1), the hover and focus looks (0 to 1) and the scale.
    qreal barHeight() const;
    qreal iconSlide() const;
    qreal hoverLook() const;
    qreal focusLook() const;
    qreal scale() const;

    // The rail style's room above and below the icon and label: kRailPadding, less where the
    // side navigation is short of height.
    static constexpr int kRailPadding = 10;
    static constexpr int kLeastRailPadding = 4;
    void setRailPadding(int padding);
    int railPadding() const { return m_railPadding; }

    // What the pill's tooltip says.
    static QString tooltipFor(const QString &label, bool iconOnly, const std::optional<QString> &shortcut);

    // Where the indicator bar's slot, the icon and the label's text sit at rest, in the pill's
    // coordinates; the label is as wide as the text it shows (empty when icon-only).
    struct Parts
    {
        QRectF bar;
        QRectF icon;
        QRectF label;
        QString text; // the label as it fits
    };
    Parts parts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QMargins padding() const;
    Parts partsIn(const QRectF &box) const;
    // Sends every motion toward the look of the present state.
    void follow();

    char16_t m_icon;
    QString m_label;
    bool m_selected;
    bool m_iconOnly;
    bool m_rail;
    std::optional<QString> m_shortcut;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    int m_railPadding = kRailPadding;
    Tween *m_bar;
    Tween *m_slide;
    Tween *m_hover;
    Tween *m_focus;
    Tween *m_scale;
};
