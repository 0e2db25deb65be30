#pragma once

#include <QColor>
#include <QWidget>

// A small rounded square holding one icon glyph: the tiles beside titles, stats and links.
class IconTile final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        char16_t glyph{};
        QColor color{};     // of the glyph
        QColor fill{};
        qreal radius{};
        int glyphPx{};
        int size = 36;
    };

    explicit IconTile(Params params, QWidget *parent = nullptr);

    const Params &params() const { return m_params; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params m_params;
};
