#pragma once

#include "core/theme/depth.h"
#include "core/widgets/outcome.h"

#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class Motion;
class SurfaceEffect;

enum class OverlayKind {
    dialog,  // centred card over the whole window, scaling and fading in
    sheet,   // card rising from the bottom of the nearest navigator
};

// One dialog or sheet: a barrier over its navigator with the card on top. A tap on the
// barrier or Escape dismisses it; Tab stays inside it; the focus it took is given back when
// it closes. The route deletes itself once its closing motion has run.
class OverlayRoute final : public QWidget
{
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(OverlayRoute &route)>;

    struct Options
    {
        OverlayKind kind = OverlayKind::dialog;
        int minWidth = 280;
        int maxWidth = 560;
    };

    static constexpr int dialogTransitionMs = 180;
    static constexpr int sheetEnterMs = 250;
    static constexpr int sheetExitMs = 200;
    // Space kept free around a dialog card.
    static constexpr int insetX = 40;
    static constexpr int insetY = 24;

    // Opens over `navigator`, the content made by `builder` (which receives the route, to
    // pop it). Toasts stay above it. The route belongs to `opener`: it is dismissed when the
    // opener is deleted or marked closed, or when a route it sits in closes.
    static OverlayRoute *open(QWidget *navigator, const Builder &builder, const Options &options,
                              QWidget *opener = nullptr);

    // Dismisses every open route opened from `widget` or from inside it.
    static void dismissOpenedFrom(const QWidget *widget);
    // Dismisses every open route over `root` or over a navigator inside it.
    static void dismissAllIn(const QWidget *root);

    // The routes open on `navigator`, oldest first, without those already closing.
    static QList<OverlayRoute *> openOn(const QWidget *navigator);

    template<typename T>
    void pop(T value)
    {
        finish(std::any(std::move(value)));
    }
    void dismiss() { finish(std::nullopt); }

    bool isOpen() const { return !m_outcome->isDone(); }
    OverlayKind kind() const { return m_options.kind; }
    QWidget *card() const { return m_card; }
    QWidget *navigator() const { return m_navigator; }
    QWidget *opener() const { return m_opener; }
    std::shared_ptr<OverlayOutcome> outcome() const { return m_outcome; }
    // Progress of the opening motion, 0 (closed) to 1 (open), after its curve.
    qreal transition() const { return m_transition; }
    // The card's fade and zoom (dialogs); a sheet slides instead.
    qreal cardOpacity() const;
    qreal cardScale() const;

    // The widget to focus once the route is shown (the builder's own widgets are not shown
    // yet while it runs).
    void setInitialFocus(QWidget *widget) { m_initialFocus = widget; }

    ~OverlayRoute() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OverlayRoute(QWidget *navigator, const Options &options);
    void finish(std::optional<std::any> value);
    void setTransition(qreal value);
    void layoutCard();
    QRect cardRect() const;
    void startDrag(const QPoint &globalPos);
    void dragTo(const QPoint &globalPos);
    void endDrag();

    Options m_options;
    QPointer<QWidget> m_navigator;
    QPointer<QWidget> m_opener;
    QWidget *m_card = nullptr;
    SurfaceEffect *m_effect = nullptr;
    Motion *m_motion = nullptr;
    std::shared_ptr<OverlayOutcome> m_outcome = std::make_shared<OverlayOutcome>();
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_initialFocus;
    qreal m_transition = 0;
    bool m_pressOnBarrier = false;
    // Sheet drag: how far the card is pulled down, in pixels.
    std::optional<QPoint> m_dragFrom;
    qreal m_dragOffset = 0;
};
