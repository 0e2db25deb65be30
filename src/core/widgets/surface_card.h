#pragma once

#include "core/theme/depth.h"

#include <QWidget>

class SurfaceEffect;

// The white card every surface of the interface sits on: hairline border, card corners and
// soft shadows (`raised` for the lifted look). Put content in it with a layout as usual.
class SurfaceCard : public QWidget
{
    Q_OBJECT
public:
    explicit SurfaceCard(QWidget *parent = nullptr, bool raised = false);

    bool isRaised() const { return m_raised; }
    void setRaised(bool raised);
    const Decoration &decoration() const { return m_decoration; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_raised;
    Decoration m_decoration;
    SurfaceEffect *m_effect;
};
