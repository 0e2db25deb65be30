#pragma once

#include "core/widgets/hover_lift.h"

#include <QColor>

#include <functional>
#include <optional>

// A link card of the hub screens (settings, reports): icon tile, title, optional subtitle and
// a chevron. Rises and tints under the pointer; a click or Enter/Space opens it.
class DeskTile final : public HoverLift
{
    Q_OBJECT
public:
    struct Params
    {
        char16_t icon{};
        QString title{};
        std::optional<QString> subtitle{};
        QColor color{};
        std::function<void()> onTap{};
    };

    static constexpr int height = 88;
    static constexpr int maxWidth = 330;

    explicit DeskTile(Params params, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    std::function<void()> m_onTap;
    bool m_pressed = false;
};
