#pragma once

#include "core/widgets/surface_card.h"

#include <optional>

// A white card around one part of a form or page: an optional title row (with an optional
// view at its end, e.g. a button), then the content at the card's full width.
class SectionCard final : public SurfaceCard
{
    Q_OBJECT
public:
    SectionCard(std::optional<QString> title, QWidget *child, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};
