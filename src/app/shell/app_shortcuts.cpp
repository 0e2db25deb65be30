/*
 * Binds the shell's keys around the sections, shows the list of shortcuts and routes scanned
 * receipt codes. AppShortcuts wraps the sections and gets its bindings from rebuild(), which needs
 * a session; until then it has set none. F1 runs showShortcuts(), which opens a dialog filled from
 * shortcutTable(). shellScanHook() stands apart from the widget: it works only on the code, the
 * path and the push callback it is given.
 */
#include "app/shell/app_shortcuts.h"

#include "app/router/app_router.h"
#include "app/router/nav_items.h"
#include "app/shell/texts.h"
#include "core/auth/session.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/paths.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/kbd.h"
#include "core/widgets/key_bindings.h"
#include "core/widgets/navigation.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The receipt QR payload's prefix: "TAVLINO:" type ":" number.
constexpr const char *kReceiptPrefix = "TAVLINO:";
constexpr int kDialogWidth = 460;
constexpr int kKeysGap = 12;

// One flag for the whole process, set while the list is open, so calls from different widgets also
// exclude each other.
bool g_shortcutsOpen = false;

QWidget *shortcutList(const QWidget *context, const AppLocalizations &l10n)
{
    const bool english = l10n.localeName().startsWith(QLatin1String("en"));
    const AppTextTheme theme = AppText::theme(english);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto *title = new QLabel(ShellTexts(l10n).shellKeyboardShortcuts());
    title->setFont(theme.titleMedium.font());
    column->addWidget(title);
    for (const ShortcutGroup &group : shortcutTable(l10n)) {
        column->addSpacing(16);
        // Group titles are set in capitals for English only; other languages keep them as
        // translated.
        auto *heading = new QLabel(english ? group.title.toUpper() : group.title);
        heading->setFont(theme.labelSmall.font());
        column->addWidget(heading);
        column->addSpacing(8);
        for (const ShortcutRow &row : group.rows) {
            auto *line = new QHBoxLayout;
            line->setContentsMargins(0, 5, 0, 5);
            // A nested layout takes its parent's spacing, none here: the gap is set outright.
            line->setSpacing(kKeysGap);
            auto *description = new QLabel(row.description);
            description->setObjectName(QStringLiteral("shortcutDescription"));
            description->setFont(theme.bodyMedium.font());
            line->addWidget(description, 1);
            auto *keys = new Kbd(row.keys);
            keys->setObjectName(QStringLiteral("shortcutKeys"));
            line->addWidget(keys, 0, Qt::AlignVCenter);
            column->addLayout(line);
        }
    }
    Q_UNUSED(context);
    return list;
}

} // namespace

AppShortcuts::AppShortcuts(QWidget *navigationShell, QWidget *parent)
    : QWidget(parent), m_child(navigationShell), m_bindings(new KeyBindings(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigationShell);
}

void AppShortcuts::rebuild(const Session &session)
{
    QList<KeyBindings::Binding> bindings;
    const QList<const NavItem *> numbered = NavSections::numbered(session);
    // Digits follow the order of the session's numbered list and stop at kMaxDigit or the end of
    // the list, whichever comes first. For n = 3 the path is item 2 and the key is Digit1 + 2, the
    // third digit key; this relies on the digit values being consecutive.
    for (int n = 1; n <= std::min<int>(NavSections::kMaxDigit, int(numbered.size())); ++n) {
        // Copied into the binding, so the key press later needs neither the list nor the session.
        const QString path = numbered.at(n - 1)->path;
        bindings.append({KeyCombo(PhysicalKey::Digit1 + quint32(n - 1), {.ctrl = true}),
                         [this, path] { Nav::go(this, path); }});
    }
    bindings.append({KeyCombo(PhysicalKey::K, {.ctrl = true}), [] { PageSearch::focus(); }});
    bindings.append({KeyCombo(PhysicalKey::F, {.ctrl = true}), [] { PageSearch::focus(); }});
    bindings.append({KeyCombo(PhysicalKey::ArrowLeft, {.alt = true}), [this] {
                         // As the back arrow: a page with unsaved work asks first.
                         if (AppRouter *router = AppRouter::of(this))
                             router->back();
                     }});
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // to its end without its handle.
    bindings.append({KeyCombo(PhysicalKey::F1), [this] { showShortcuts(this); }});
    m_bindings->setBindings(std::move(bindings));
}

// This table is only the text of the dialog. Bindings are set elsewhere, as in rebuild() above, so
// a changed key has to be changed in both places.
QList<ShortcutGroup> shortcutTable(const AppLocalizations &l10n)
{
    const ShellTexts texts(l10n);
    // The key names hold arrows and dashes outside Latin-1, so they are decoded as UTF-8.
    const auto k = [](const char *keys) { return QString::fromUtf8(keys); };
    return {
        {texts.shortcutsGeneral(),
         {{k("Ctrl K"), texts.shortcutSearchPage()},
          {k("Ctrl 1-9"), texts.shortcutGoToSection()},
          {k("Alt ←"), texts.shortcutBack()},
          {k("Tab"), texts.shortcutNextField()},
          {k("F1"), texts.shortcutShowShortcuts()}}},
        {texts.shortcutsTables(),
         {{k("↑ ↓"), texts.shortcutMoveRows()},
          {k("Enter"), texts.shortcutOpenRow()},
          {k("Esc"), texts.shortcutCloseDetails()}}},
        {texts.shortcutsCashier(),
         {{k("F2"), texts.shortcutFindProduct()},
          {k("3*"), texts.shortcutNextTimes3()},
          {k("+ / −"), texts.shortcutLastPlusMinus()},
          {k("F3"), texts.shortcutLastQuantity()},
          {k("F4"), texts.shortcutChooseCustomer()},
          {k("F5 – F8"), texts.shortcutTenders()},
          {k("F9"), texts.shortcutToggleReceipt()},
          {k("F10"), texts.shortcutInvoiceDiscount()},
          {k("F11"), texts.shortcutOpenDrawer()},
          {k("Enter"), texts.shortcutCompleteEmptySearch()},
          {k("F12"), texts.shortcutCompleteSale()}}},
    };
}

QCoro::Task<void> showShortcuts(QWidget *context)
{
    // The title bar's button can be pressed while the list is open from F1 (the barrier
    // stops it, but a second caller in code would not be).
    if (g_shortcutsOpen)
        co_return;
    // Set before the dialog opens and before the first suspension, so a call arriving during the
    // wait finds it set and returns.
    g_shortcutsOpen = true;
    const AppLocalizations &l10n = l10nOf(context);
    OverlayRoute::Options options;
    options.maxWidth = kDialogWidth;
    auto outcome = Dialogs::open(context, [&](OverlayRoute &) { return shortcutList(context, l10n); }, options);
    if (outcome) {
        // The awaiter gets only a raw pointer; `outcome` is a local of the coroutine and so lives
        // on across the wait.
        OverlayAwaiter waiting{outcome.get()};
        co_await waiting;
    }
    // Reached after the dialog closes, and at once when open() gave no outcome; without it the
    // list could not be opened again.
    g_shortcutsOpen = false;
}

void shellScanHook(const QString &code, const QString &currentPath, const std::function<void(const QString &)> &push)
{
    // Codes without the prefix, compared with case, are ignored here.
    if (!code.startsWith(QLatin1String(kReceiptPrefix)))
        return;
    // The till handles every scan itself.
    if (currentPath.startsWith(QLatin1String(Paths::kPos)))
        return;
    // The whole code goes into the query, prefix included. Encoding keeps characters such as & or
    // # from cutting the value short: "TAVLINO:A:7" becomes "TAVLINO%3AA%3A7". The encoded bytes
    // are plain ASCII, so reading them as Latin-1 loses nothing.
    push(Paths::of(Paths::kInvoiceFinder) + QLatin1Char('?') + QLatin1String(Paths::kCodeQuery)
         + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(code)));
}
