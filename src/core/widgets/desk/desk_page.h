#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DeskTopBar;
class Tween;

// The frame of a back-office list screen: the top bar across the whole width; under it the
// main column (stats row, toolbar strip, body) and the side panel slot at the end, which
// slides open when the screen sets a panel and closes when it clears it.
class DeskPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slideMs = 260;
    static constexpr int widePanel = 370;
    static constexpr int narrowPanel = 320;
    // From this window width the panel is wide.
    static constexpr int wideWindow = 1200;
    static constexpr int statGap = 12;

    struct Params
    {
        char16_t icon{};
        QString title{};
        std::optional<QString> subtitle{};
        QList<QWidget *> actions{};
        QList<QWidget *> stats{};
        QWidget *toolbar = nullptr;
        QWidget *body = nullptr;
        QWidget *panel = nullptr;
    };

    explicit DeskPage(Params params, QWidget *parent = nullptr);

    // Opens the side panel with `panel` (the page takes it), or closes it with none. The
    // content of a closing panel goes at once; its empty strip then shrinks away.
    void setPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }

    // The panel's width for the present window.
    int panelWidth() const;
    // The slot's width at this moment of its slide.
    int slotWidth() const;
    QWidget *panelSlot() const;
    QWidget *statsRow() const { return m_stats; }
    DeskTopBar *topBar() const { return m_topBar; }
    QWidget *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class PanelSlot;

    void openTo(qreal target);

    DeskTopBar *m_topBar;
    QWidget *m_stats = nullptr;
    QWidget *m_body;
    PanelSlot *m_slot;
    QPointer<QWidget> m_panel;
    // 0 closed, 1 open: the slot is this share of the panel width.
    Tween *m_open;
};
