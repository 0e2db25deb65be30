#pragma once

#include <QList>
#include <QPointer>
#include <QString>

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

// The one feedback channel: cards stacked at the window's top-left corner, newest on top,
// above every screen and dialog, never blocking input. At most four at once: a fifth pushes
// the oldest out at once. The corner is the top-left in right-to-left languages too: the
// stack stands in the window, not in the screen's layout, and does not mirror with it.
class Toaster
{
public:
    static constexpr int maxShown = 4;
    static constexpr int shortLifeMs = 3000;
    static constexpr int longLifeMs = 6000;  // with actions, or an error
    static constexpr int width = 360;
    // The newest card's top-left corner in the window; each older one stands `step` lower.
    static constexpr int left = 16;
    static constexpr int top = 64;
    static constexpr int step = 84;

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
