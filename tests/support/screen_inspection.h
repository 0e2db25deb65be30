#pragma once

#include "core/l10n/app_localizations.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

class QWidget;

// What a person sees on a screen, checked widget by widget: texts of another language, texts
// cut at the edge of their room and controls squeezed below their height, widgets outside the
// window or under another widget, scroll areas in scroll areas and bars away from the page's
// edge, controls the platform draws rather than the application's theme, and a window left
// half-painted.
namespace ScreenInspection {

struct Finding
{
    // "a" (another language's text) .. "f" (half-painted window).
    char check = 0;
    // The widget's path from the window: class names and object names.
    QString path;
    QString text;
    QString detail;
};

// Every wording of the texts tables, per language (placeholders left out: they are not
// whole texts).
class TextTables
{
public:
    // Reads every texts.tsv under `sourceRoot`.
    static TextTables load(const QString &sourceRoot);

    // The language `text` belongs to when it is an entry of another language's table and
    // not of `shown`'s; none otherwise.
    std::optional<AppLocalizations::Language> foreignTo(AppLocalizations::Language shown, const QString &text) const;
    qsizetype size(AppLocalizations::Language language) const { return m_texts[int(language)].size(); }

private:
    std::array<QSet<QString>, 3> m_texts;
};

// The path a finding names a widget by.
QString pathOf(const QWidget *widget, const QWidget *window);

// Checks a to e over every visible widget under `root` (the window, or the dialog in front),
// `page` being the screen whose scroll bar belongs at its edge.
QList<Finding> inspect(QWidget *window, QWidget *root, QWidget *page, const TextTables &texts,
                       AppLocalizations::Language language);

// The texts tables of the source tree, read once for the whole test run.
const TextTables &sourceTexts();

// Checks a to e over what `window` shows now, in the language of `window`'s locale: over the
// dialog or sheet in front when one is open, else over the window, `page` being the screen
// whose bar belongs at its edge (none: no page-edge check). For tests that set up a screen
// state of their own; a finding whose path matches one of `accepted` (wildcards "*") is left
// out, each naming a defect the caller states.
QStringList findingsShown(QWidget *window, QWidget *page = nullptr, const QStringList &accepted = {});
// A test failure per finding of findingsShown, naming the screen state `state`.
void expectClean(QWidget *window, const QString &state, QWidget *page = nullptr, const QStringList &accepted = {});

// The findings a test states rather than mends, each with the defect it stands for, checked
// over every screen state the test shoots. An entry no state matched is printed when the test
// ends: its defect may be mended, and the entry should go.
class KnownFindings
{
public:
    struct Entry
    {
        // The finding's line as a failure shows it ("check c | path | \"text\" | detail"),
        // wildcards "*".
        QString finding;
        QString defect;
    };

    KnownFindings(std::initializer_list<Entry> entries = {});
    explicit KnownFindings(const QList<Entry> &entries);
    ~KnownFindings();
    KnownFindings(const KnownFindings &) = delete;
    KnownFindings &operator=(const KnownFindings &) = delete;

    // One more entry, for the cases of a fixture that shoot the screen it stands on.
    void add(const QString &finding, const QString &defect);

    // A test failure per finding over what `window` shows now that no entry stands for.
    void expectClean(QWidget *window, const QString &state, QWidget *page = nullptr);

private:
    QList<Entry> m_entries;
    QList<bool> m_seen;
};

// The receipt designer's findings, stated wherever it shows (the settings and the set-up).
QList<KnownFindings::Entry> receiptDesignerFindings();

// What the window's backing store holds now, as the person sees it.
QImage shownPicture(QWidget *window);
// How many pixels differ between the window as shown and the window painted afresh
// (check f): any count above a few means something was left half-painted.
int stalePixels(QWidget *window, QImage *before = nullptr, QImage *after = nullptr);

} // namespace ScreenInspection
