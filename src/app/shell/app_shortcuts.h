#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class AppLocalizations;
class KeyBindings;
class Session;

// The keys that work in every section: Ctrl+1..9 to the user's numbered sections, Ctrl+K and
// Ctrl+F to the page's search, Alt+Left back, F1 the shortcut list. They rest while a dialog
// covers the shell.
class AppShortcuts final : public QWidget
{
    Q_OBJECT
public:
    // Wraps `navigationShell` (the sections), which it takes over.
    explicit AppShortcuts(QWidget *navigationShell, QWidget *parent = nullptr);

    // Made again from the session at every build of the shell.
    void rebuild(const Session &session);
    KeyBindings *bindings() const { return m_bindings; }
    QWidget *navigationShell() const { return m_child; }

private:
    QWidget *m_child;
    KeyBindings *m_bindings;
};

// One line of the shortcut list.
struct ShortcutRow
{
    QString keys;
    QString description;
};

struct ShortcutGroup
{
    QString title;
    QList<ShortcutRow> rows;
};

// Every shortcut of the application, in the groups the dialog shows.
QList<ShortcutGroup> shortcutTable(const AppLocalizations &l10n);

// Shows the shortcut list; completes when it closes. A second call while it is open does
// nothing.
QCoro::Task<void> showShortcuts(QWidget *context);

// The hook the shell's scanner listener calls: a receipt's code scanned outside the till
// opens the invoice finder with it. `currentPath` is the shell's matched path; `push` opens
// a location.
void shellScanHook(const QString &code, const QString &currentPath, const std::function<void(const QString &)> &push);
