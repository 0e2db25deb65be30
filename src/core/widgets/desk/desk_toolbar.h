#pragma once

#include "core/widgets/surface_card.h"

// The strip above a desk page's table: a white card around its content (search, filters,
// segmented buttons). Its text fields look borderless until the pointer or focus reaches them.
class DeskToolbar final : public SurfaceCard
{
    Q_OBJECT
public:
    explicit DeskToolbar(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};
