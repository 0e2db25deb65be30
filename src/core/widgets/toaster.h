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

// The one feedback channel: cards stacked at the top of the window, newest on top, above every
// screen and dialog, never blocking input. At most four at once: a fifth pushes the oldest out
// at once. The stack stands in the middle of the window's width, in every language: there the
// page's top bar is empty between its title at the start and its actions at the end, where a
// card at a corner hid the back arrow, the title or the page's buttons. A screen whose top has
// no such room names a part of itself where cards hide nothing it needs (`standAtFootOf`).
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

    // While `area` is shown, the stack in its window stands at the area's foot instead of the
    // window's top: centred over the area, the newest card lowest, `margin` above its bottom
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
    static QList<QPointer<ToastCard>> &stack();
};
