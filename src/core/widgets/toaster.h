#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

class QWidget;
class ToastCard;

enum class ToastKind { success, error };

// A button on a toast. Pressing it runs `onPressed`, then the toast goes away.
struct ToastAction
{
    ToastAction(QString label, std::function<void()> onPressed, std::optional<char16_t> icon = std::nullopt)
        : label(std::move(label)), onPressed(std::move(onPressed)), icon(icon)
    {
    }

    QString label;
    std::function<void()> onPressed;
    std::optional<char16_t> icon;  // an AppIcons glyph; none shows a forward arrow
};

// The one feedback channel: cards stacked in the middle of the window's width, newest first,
// above every screen and dialog, never blocking input. At most four at once: a fifth pushes
// the oldest out at once. The stack hides nothing the user needs on the screen in front: it
// stands at the window's top only while no control, title or icon of that screen lies under
// it there (a card at a corner hid the back arrow, the title or the page's buttons; in the
// middle a tabbed page's tabs and search field), else in the lowest band clear of them, as a
// rule at the window's foot. What scrolls does not count: the user scrolls it from under a
// card. A screen may instead name a part of itself where cards stand (`standAtFootOf`).
class Toaster
{
public:
    static constexpr int maxShown = 4;
    static constexpr int shortLifeMs = 3000;
    static constexpr int longLifeMs = 6000;  // with actions, or an error
    static constexpr int width = 360;
    // The least room a card keeps from the window's edges.
    static constexpr int margin = 16;
    static constexpr int top = 64;
    static constexpr int step = 84;
    // A card's left edge in a window `windowWidth` wide.
    static int leftIn(int windowWidth) { return std::max(margin, (windowWidth - width) / 2); }

    // Where the stack stands in a window: the cards' left edge and the edge they stack from,
    // down from it (the window's top, the newest first) or up from it (a foot, the newest
    // lowest).
    struct Spot
    {
        int left = 0;
        int edge = 0;
        bool upward = false;
        bool operator==(const Spot &) const = default;
    };
    // The spot the stack in `window` has now; it follows the screen in front as it changes.
    static Spot spotIn(const QWidget *window);

    // While `area` is shown, the stack in its window stands at the area's foot instead of the
    // spot it would find: centred over the area, the newest card lowest, `margin` above its bottom
    // edge and each older one `step` higher. For a screen whose top is busy where the cards
    // would fall (the till's held carts stand right under its bar) and whose area's foot holds
    // the least needed part of it. Lasts as long as the area.
    static void standAtFootOf(QWidget *area);
    // The part of `window` the stack stands at the foot of, in the window's coordinates; none
    // when no such area is shown there.
    static std::optional<QRect> footIn(const QWidget *window);

    // Shows a toast in the window of `context`; nothing happens without a context or for a
    // closed one (Layers::isClosed).
    static void show(const QWidget *context, const QString &message, const QList<ToastAction> &actions = {},
                     ToastKind kind = ToastKind::success);

    // The cards now listed, newest first.
    static QList<ToastCard *> shown();
    // A card's place in the stack (0 = newest), -1 once it is off the stack.
    static int indexOf(const ToastCard *card);
    // Keeps toasts above everything else in their windows (a dialog opened after them).
    static void raiseAll();

private:
    friend class ToastCard;
    static void close(ToastCard *card);
    static void relayoutAll();
    // Finds the spot again once the events in hand are handled: a screen in front was shown
    // or hidden.
    static void relayoutSoon();
    static Spot findSpot(const QWidget *window);
    static QList<QPointer<ToastCard>> &stack();
};
