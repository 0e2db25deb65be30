#include "support/screen_inspection.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/overlay_route.h"
#include "core/widgets/fit_label.h"
#include "core/widgets/segmented_choice.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/toast_card.h"
#include "core/widgets/toaster.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QGraphicsEffect>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <tuple>

namespace ScreenInspection {

namespace {

QString unescapeInspectionCell(const QString &cell)
{
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size()) {
            const QChar next = cell[++i];
            out += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            out += cell[i];
        }
    }
    return out;
}

// Direction marks and isolates say nothing a person reads; a mnemonic's ampersand neither.
QString readableText(QString text)
{
    static const QString marks = QStringLiteral("\u200E\u200F\u2066\u2067\u2068\u2069\u202A\u202B\u202C");
    text.removeIf([](QChar c) { return marks.contains(c); });
    return text.trimmed();
}

// Where `widget` can be seen in the window: its rectangle clipped by every ancestor's.
QRect clippedRect(const QWidget *widget, const QWidget *window)
{
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return rect & window->rect();
}

QRect rectIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The scroll area whose viewport holds `widget` (the area's own bars and frame are not in it).
QAbstractScrollArea *scrollAreaOf(const QWidget *widget)
{
    for (const QWidget *p = widget->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p)
            return area;
    }
    return nullptr;
}

bool isTextInput(const QAbstractScrollArea *area)
{
    return qobject_cast<const QPlainTextEdit *>(area) || qobject_cast<const QTextEdit *>(area);
}

bool scrollsUpright(const QAbstractScrollArea *area)
{
    return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !isTextInput(area);
}

bool isInteractive(const QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_TransparentForMouseEvents) || !widget->isEnabled())
        return false;
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QTabBar *>(widget) || qobject_cast<const SegmentedChoice *>(widget);
}

// The widgets that cut their text on purpose and show the whole of it on hover: an elided
// label shows its whole text on hover by itself.
bool elidesOnPurpose(const QWidget *widget)
{
    return qobject_cast<const ElidedLabel *>(widget) || qobject_cast<const FitLabel *>(widget);
}

// Colour distance over the three channels.
int inspectionColourGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A fill that darkens from top to bottom: the platform's bevel, never the theme's flat fields.
bool hasGradient(const QImage &image, int x, int top, int bottom)
{
    if (image.isNull() || x >= image.width() || bottom >= image.height() || top >= bottom)
        return false;
    return inspectionColourGap(image.pixel(x, top), image.pixel(x, bottom)) >= 6
           && inspectionColourGap(image.pixel(x, top), image.pixel(x, (top + bottom) / 2)) >= 2;
}

// The platform's dark grey outline: the theme outlines its fields in a light grey, or in teal
// while they have the focus.
bool hasPlatformOutline(const QImage &image)
{
    if (image.width() < 20 || image.height() < 12)
        return false;
    const QRgb top = image.pixel(image.width() / 2, 0);
    const bool grey = std::abs(qRed(top) - qGreen(top)) < 12 && std::abs(qGreen(top) - qBlue(top)) < 12;
    return grey && qGray(top) < 200;
}

// A dark upright line over most of the height: the platform's framed drop-down button beside
// a combo's text (the theme draws a bare arrow in the box's padding, and no letter is that tall).
bool hasPlatformDropDown(const QImage &image)
{
    const int tall = image.height() * 3 / 5;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            run = qGray(image.pixel(x, y)) < 150 ? run + 1 : 0;
            if (run >= tall)
                return true;
        }
    }
    return false;
}

class Inspector
{
public:
    Inspector(QWidget *window, QWidget *page, const TextTables &texts, AppLocalizations::Language language)
        : m_window(window), m_page(page), m_texts(texts), m_language(language)
    {
    }

    QList<Finding> run(QWidget *root)
    {
        // Toasts stand in the window above every dialog, whatever is inspected.
        for (ToastCard *card : m_window->findChildren<ToastCard *>(Qt::FindDirectChildrenOnly))
            if (card->isVisible())
                m_toasts << card;
        for (ToastCard *card : std::as_const(m_toasts))
            checkToastPlace(card);
        QList<QWidget *> shown;
        collect(root, shown);
        for (QWidget *widget : shown) {
            checkTexts(widget);
            checkFits(widget);
            checkPlace(widget);
            checkScrolling(widget, shown);
            checkTheme(widget);
        }
        return m_findings;
    }

private:
    void collect(QWidget *widget, QList<QWidget *> &out)
    {
        if (!widget->isVisible() || clippedRect(widget, m_window).isEmpty())
            return;
        out << widget;
        for (QObject *child : widget->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                collect(w, out);
    }

    void add(char check, const QWidget *widget, const QString &text, const QString &detail)
    {
        m_findings.append({check, pathOf(widget, m_window), text, detail});
    }

    // The texts a person reads on the widget, as one line each.
    static QStringList textsOf(const QWidget *widget)
    {
        QStringList out;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString text = label->textFormat() == Qt::RichText
                                         || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))
                                     ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                     : label->text();
            out << text;
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            out << QString(button->text()).remove(u'&');
        } else if (const auto *field = qobject_cast<const QLineEdit *>(widget)) {
            if (field->text().isEmpty())
                out << field->placeholderText();
        } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            out << combo->currentText();
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i);
        } else if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
            if (header->model())
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        out << header->model()->headerData(i, header->orientation()).toString();
        } else if (const auto *segments = qobject_cast<const SegmentedChoice *>(widget)) {
            for (const SegmentedChoice::Segment &segment : segments->segments())
                out << segment.label;
        } else if (const auto *chip = qobject_cast<const StatusChip *>(widget)) {
            out << chip->label();
        } else if (const auto *fit = qobject_cast<const FitLabel *>(widget)) {
            out << fit->text();
        }
        return out;
    }

    void checkTexts(const QWidget *widget)
    {
        for (const QString &raw : textsOf(widget)) {
            const QString text = readableText(raw);
            if (text.isEmpty())
                continue;
            if (const auto foreign = m_texts.foreignTo(m_language, text))
                add('a', widget, text,
                    QStringLiteral("a text of the %1 table")
                        .arg(*foreign == AppLocalizations::Language::English          ? QStringLiteral("English")
                             : *foreign == AppLocalizations::Language::EgyptianArabic ? QStringLiteral("Egyptian")
                                                                                      : QStringLiteral("standard Arabic")));
        }
    }

    void checkFits(const QWidget *widget)
    {
        checkHeight(widget);
        if (elidesOnPurpose(widget))
            return;
        const QFontMetrics metrics = widget->fontMetrics();
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString text = label->text();
            if (label->wordWrap() || text.contains(u'\n') || text.isEmpty() || !label->pixmap().isNull()
                || Qt::mightBeRichText(text))
                return;
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
            const int needed = metrics.horizontalAdvance(text);
            if (needed > room + 1)
                add('b', widget, text, QStringLiteral("needs %1 px, has %2").arg(needed).arg(room));
            return;
        }
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            const QString text = QString(button->text()).remove(u'&');
            if (text.isEmpty() || text.contains(u'\n'))
                return;
            const int needed = button->sizeHint().width();
            if (needed > button->width() + 1)
                add('b', widget, text, QStringLiteral("needs %1 px, has %2").arg(needed).arg(button->width()));
            return;
        }
        if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
            if (!header->model() || header->orientation() != Qt::Horizontal)
                return;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
                QStyleOptionHeader option;
                option.initFrom(header);
                option.section = i;
                option.text = text;
                option.fontMetrics = header->fontMetrics();
                const int needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
                if (!text.isEmpty() && needed > header->sectionSize(i) + 1)
                    add('b', widget, text, QStringLiteral("column needs %1 px, has %2").arg(needed).arg(header->sectionSize(i)));
            }
            return;
        }
        if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) > tabs->tabRect(i).width())
                    add('b', widget, tabs->tabText(i), QStringLiteral("tab narrower than its text"));
            return;
        }
        if (const auto *segments = qobject_cast<const SegmentedChoice *>(widget)) {
            // A segment short of room gives up its padding before its label: cut only when
            // even the label with thin padding (and the check when chosen) does not fit.
            const QList<SegmentedChoice::Segment> &list = segments->segments();
            for (int i = 0; i < list.size(); ++i) {
                const int needed = segments->tightRoom(i);
                const int room = segments->segmentRect(i).width();
                if (needed > room + 1)
                    add('b', widget, list.at(i).label, QStringLiteral("segment needs %1 px, has %2").arg(needed).arg(room));
            }
            return;
        }
        if (const auto *chip = qobject_cast<const StatusChip *>(widget)) {
            if (chip->sizeHint().width() > chip->width() + 1)
                add('b', widget, chip->label(), QStringLiteral("chip needs %1 px, has %2").arg(chip->sizeHint().width()).arg(chip->width()));
        }
    }

    // A control laid out far lower than it says it needs, or a line of text lower than its
    // letters, is cut at its top or foot: a layout that was not given the room it asked for
    // squeezes its rows into the old height. (The font's line box is taller than its letters,
    // and fields pad their text generously: a few pixels short of either cut nothing.)
    void checkHeight(const QWidget *widget)
    {
        if (qobject_cast<const QLineEdit *>(widget->parentWidget()))
            return; // the field's own clear and icon buttons
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            const QString text = label->text();
            if (label->wordWrap() || text.isEmpty() || text.contains(u'\n') || Qt::mightBeRichText(text) || !label->pixmap().isNull())
                return;
            const int letters = label->fontMetrics().tightBoundingRect(text).height();
            if (label->contentsRect().height() + 1 < letters)
                add('b', widget, text, QStringLiteral("laid out %1 px high, its letters need %2").arg(label->contentsRect().height()).arg(letters));
            return;
        }
        if (!isInteractive(widget) || qobject_cast<const QAbstractScrollArea *>(widget) || widget->hasHeightForWidth())
            return;
        const int needed = widget->minimumSizeHint().height();
        if (needed > 0 && widget->height() * 4 < needed * 3)
            add('b', widget, firstText(widget), QStringLiteral("laid out %1 px high, needs %2").arg(widget->height()).arg(needed));
    }

    void checkPlace(QWidget *widget)
    {
        if (widget == m_window)
            return;
        const QRect whole = rectIn(widget, m_window);
        if (QAbstractScrollArea *area = scrollAreaOf(widget)) {
            // Across the reading direction the content must fit the viewport, unless the area
            // scrolls that way too.
            const QRect viewport = rectIn(area->viewport(), m_window);
            const bool sideways = area->horizontalScrollBar()->maximum() > 0;
            const QRect seen = whole & viewport;
            if (isInteractive(widget) && !seen.isEmpty() && seen != whole) {
                // A strip that scrolls sideways without a bar shows its controls whole.
                if (sideways && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                    && (whole.left() < viewport.left() || whole.right() > viewport.right()))
                    add('c', widget, firstText(widget), QStringLiteral("cut by the edge of a strip that scrolls sideways without a bar"));
                // Cut at an edge the area cannot scroll past: it can never be seen whole.
                QScrollBar *upright = area->verticalScrollBar();
                if ((whole.bottom() > viewport.bottom() && upright->value() >= upright->maximum())
                    || (whole.top() < viewport.top() && upright->value() <= upright->minimum()))
                    add('c', widget, firstText(widget),
                        QStringLiteral("cut at y %1..%2 by its scroll area's %3..%4, which scrolls no further")
                            .arg(whole.top()).arg(whole.bottom()).arg(viewport.top()).arg(viewport.bottom()));
            }
            if (!sideways && (whole.left() < viewport.left() - 1 || whole.right() > viewport.right() + 1)
                && !qobject_cast<QScrollBar *>(widget))
                add('c', widget, firstText(widget),
                    QStringLiteral("spans x %1..%2 outside its scroll area's %3..%4")
                        .arg(whole.left()).arg(whole.right()).arg(viewport.left()).arg(viewport.right()));
        } else if (!m_window->rect().contains(whole)) {
            add('c', widget, firstText(widget),
                QStringLiteral("at %1,%2 %3x%4, partly outside the window")
                    .arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height()));
        }
        if (!isInteractive(widget))
            return;
        const QRect seen = clippedRect(widget, m_window);
        if (seen.width() < 4 || seen.height() < 4)
            return;
        // A click on the middle of what shows of it must reach it, unless a toast lies over it:
        // the stack keeps its corner whatever the screen puts there, and goes by itself.
        QWidget *hit = m_window->childAt(seen.center());
        if (hit && hit != widget && !widget->isAncestorOf(hit) && !hit->isAncestorOf(widget) && !inToast(hit))
            add('c', widget, firstText(widget), QStringLiteral("covered by %1").arg(pathOf(hit, m_window)));
    }

    bool inToast(const QWidget *widget) const
    {
        for (const QWidget *card : m_toasts)
            if (card == widget || card->isAncestorOf(widget))
                return true;
        return false;
    }

    // A toast that stands still has one place in every language and window size: 360 px wide,
    // 16 px from the window's left edge, its top 64 px down and 84 px lower for each newer toast; and
    // nothing but another toast lies over it.
    void checkToastPlace(ToastCard *card)
    {
        const int index = Toaster::indexOf(card);
        if (index < 0 || !card->atRest())
            return;
        const QRect at = card->geometry();
        const QPoint place(16, 64 + 84 * index);
        if (at.topLeft() != place || at.width() != 360)
            add('c', card, card->message(),
                QStringLiteral("toast %1 at %2,%3 %4 wide, not at %5,%6 360 wide")
                    .arg(index).arg(at.x()).arg(at.y()).arg(at.width()).arg(place.x()).arg(place.y()));
        QWidget *hit = m_window->childAt(at.center());
        if (hit && !inToast(hit))
            add('c', card, card->message(), QStringLiteral("toast covered by %1").arg(pathOf(hit, m_window)));
    }

    void checkScrolling(QWidget *widget, const QList<QWidget *> &shown)
    {
        if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
            if (bar->maximum() <= bar->minimum())
                add('d', widget, QString(), QStringLiteral("a scroll bar shows while the content fits"));
            return;
        }
        auto *area = qobject_cast<QAbstractScrollArea *>(widget);
        if (!area || !scrollsUpright(area))
            return;
        QAbstractScrollArea *outer = nullptr;
        for (QAbstractScrollArea *above = scrollAreaOf(area); above; above = scrollAreaOf(above))
            if (scrollsUpright(above)) {
                outer = above;
                break;
            }
        if (outer) {
            if (area->verticalScrollBar()->maximum() > 0)
                add('d', widget, QString(), QStringLiteral("scrolls inside the scroll area %1").arg(pathOf(outer, m_window)));
            return;
        }
        // The page's own bar stands at the page's edge, unless something stands beside it.
        QScrollBar *bar = area->verticalScrollBar();
        if (!m_page || !bar->isVisible() || !m_page->isAncestorOf(area))
            return;
        const QRect barRect = rectIn(bar, m_window);
        const QRect pageRect = rectIn(m_page, m_window);
        const bool rtl = area->layoutDirection() == Qt::RightToLeft;
        const QRect gap = rtl ? QRect(QPoint(pageRect.left(), barRect.top()), QPoint(barRect.left() - 1, barRect.bottom()))
                              : QRect(QPoint(barRect.right() + 1, barRect.top()), QPoint(pageRect.right(), barRect.bottom()));
        // A list in a card keeps its bar at the card's edge, a margin away from the page's.
        constexpr int kInspectionCardMargin = 24;
        if (gap.width() <= kInspectionCardMargin)
            return;
        for (QWidget *other : shown)
            if (other != m_window && !other->isAncestorOf(area) && clippedRect(other, m_window).intersects(gap.adjusted(2, 0, -2, 0)))
                return;
        add('d', bar, QString(), QStringLiteral("the page's scroll bar stands %1 px from the page's edge").arg(gap.width()));
    }

    void checkTheme(QWidget *widget)
    {
        if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
            const int thickness = bar->orientation() == Qt::Vertical ? bar->width() : bar->height();
            if (thickness > 10)
                add('e', widget, QString(), QStringLiteral("a %1 px platform scroll bar").arg(thickness));
            return;
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            const QImage image = combo->grab().toImage();
            if (hasGradient(image, 4, 3, image.height() - 4) || hasPlatformOutline(image))
                add('e', widget, combo->currentText(), QStringLiteral("a combo box the platform draws"));
            else if (hasPlatformDropDown(image))
                add('e', widget, combo->currentText(), QStringLiteral("a combo box with the platform's drop-down button"));
            return;
        }
        if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            if (header->count() == 0 || header->orientation() != Qt::Horizontal)
                return;
            const QImage image = header->viewport()->grab().toImage();
            const int x = header->isRightToLeft() ? image.width() - 4 : 3;
            if (hasGradient(image, x, 2, image.height() - 3))
                add('e', widget, QString(), QStringLiteral("a header the platform draws"));
            return;
        }
        if (auto *table = qobject_cast<QAbstractItemView *>(widget); table && table->inherits("QTableView")) {
            if (table->frameShape() != QFrame::NoFrame)
                add('e', widget, QString(), QStringLiteral("a table in the platform's frame"));
            return;
        }
        const bool editable = (qobject_cast<QPlainTextEdit *>(widget) && !static_cast<QPlainTextEdit *>(widget)->isReadOnly())
                              || (qobject_cast<QTextEdit *>(widget) && !static_cast<QTextEdit *>(widget)->isReadOnly());
        if (editable && static_cast<QFrame *>(widget)->frameShape() != QFrame::NoFrame && hasPlatformOutline(widget->grab().toImage()))
            add('e', widget, QString(), QStringLiteral("a text box in the platform's square frame"));
    }

    static QString firstText(const QWidget *widget)
    {
        const QStringList texts = textsOf(widget);
        return texts.isEmpty() ? QString() : readableText(texts.first());
    }

    QWidget *m_window;
    QList<ToastCard *> m_toasts;
    QWidget *m_page;
    const TextTables &m_texts;
    AppLocalizations::Language m_language;
    QList<Finding> m_findings;
};

} // namespace

TextTables TextTables::load(const QString &sourceRoot)
{
    TextTables tables;
    QDirIterator it(sourceRoot, {QStringLiteral("texts.tsv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            QStringList cells = line.split(u'\t');
            if (cells.size() < 3)
                continue;
            if (cells.size() < 4 || cells[3].trimmed().isEmpty())
                cells = {cells[0], cells[1], cells[2], cells[2]};
            for (int i = 0; i < 3; ++i) {
                const QString text = readableText(unescapeInspectionCell(cells[i + 1]));
                if (!text.isEmpty() && !text.contains(u'{'))
                    tables.m_texts[i].insert(text);
            }
        }
    }
    return tables;
}

std::optional<AppLocalizations::Language> TextTables::foreignTo(AppLocalizations::Language shown, const QString &text) const
{
    if (m_texts[int(shown)].contains(text))
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (i != int(shown) && m_texts[i].contains(text))
            return AppLocalizations::Language(i);
    return std::nullopt;
}

QString pathOf(const QWidget *widget, const QWidget *window)
{
    QStringList parts;
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget()) {
        const QString name = QString::fromLatin1(w->metaObject()->className());
        if (w != widget && w->objectName().isEmpty() && (name == u"QWidget" || name == u"QFrame"))
            continue;
        parts.prepend(w->objectName().isEmpty() || w->objectName().startsWith(u"qt_") ? name
                                                                                       : name + u'#' + w->objectName());
    }
    return parts.join(u'/');
}

QList<Finding> inspect(QWidget *window, QWidget *root, QWidget *page, const TextTables &texts,
                       AppLocalizations::Language language)
{
    return Inspector(window, page, texts, language).run(root);
}

const TextTables &sourceTexts()
{
    static const TextTables tables = TextTables::load(QStringLiteral(TAVLINO_SOURCE_DIR "/src"));
    return tables;
}

namespace {

QRegularExpression inspectionWildcard(const QString &pattern)
{
    QStringList parts;
    for (const QString &part : pattern.split(u'*'))
        parts << QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
}

QString inspectionLine(const Finding &finding)
{
    return QStringLiteral("check %1 | %2 | \"%3\" | %4").arg(QChar::fromLatin1(finding.check), finding.path, finding.text, finding.detail);
}

// The findings over what `window` shows now, each with the index of the first pattern that
// matches its path, or its whole line when `wholeLine` (-1: none).
QList<std::pair<Finding, int>> inspectionFindingsMatched(QWidget *window, QWidget *page, const QStringList &patterns,
                                                         bool wholeLine)
{
    QWidget *root = window;
    for (OverlayRoute *route : window->findChildren<OverlayRoute *>())
        if (route->isOpen() && route->isVisible())
            root = route;
    const AppLocalizations::Language language = AppLocalizations::forLocale(window->locale()).language();
    QList<QRegularExpression> expressions;
    for (const QString &pattern : patterns)
        expressions << inspectionWildcard(pattern);
    const auto findingsNow = [&] {
        QList<std::pair<Finding, int>> out;
        bool unmatched = false;
        for (const Finding &finding : inspect(window, root, page, sourceTexts(), language)) {
            int matched = -1;
            for (int i = 0; i < expressions.size() && matched < 0; ++i)
                if (expressions[i].match(wholeLine ? inspectionLine(finding) : finding.path).hasMatch())
                    matched = i;
            unmatched = unmatched || matched < 0;
            out.append({finding, matched});
        }
        return std::pair{out, unmatched};
    };
    // On a loaded machine a reply or a layout pass may still be on its way when a state is
    // shot: a scroll area whose bar has just appeared lays its content out narrower a moment
    // later. A defect is what still shows once they are through, so a finding is looked at
    // again for up to a second before it counts.
    auto [out, unmatched] = findingsNow();
    for (int retry = 0; unmatched && retry < 20; ++retry) {
        QTest::qWait(50);
        std::tie(out, unmatched) = findingsNow();
    }
    return out;
}

} // namespace

QStringList findingsShown(QWidget *window, QWidget *page, const QStringList &accepted)
{
    QStringList out;
    for (const auto &[finding, matched] : inspectionFindingsMatched(window, page, accepted, false))
        if (matched < 0)
            out << inspectionLine(finding);
    return out;
}

void expectClean(QWidget *window, const QString &state, QWidget *page, const QStringList &accepted)
{
    for (const QString &finding : findingsShown(window, page, accepted))
        ADD_FAILURE() << state.toStdString() << ": " << finding.toStdString();
}

KnownFindings::KnownFindings(std::initializer_list<Entry> entries)
    : m_entries(entries)
    , m_seen(m_entries.size(), false)
{
}

KnownFindings::KnownFindings(const QList<Entry> &entries)
    : m_entries(entries)
    , m_seen(m_entries.size(), false)
{
}

QList<KnownFindings::Entry> receiptDesignerFindings()
{
    return {{QStringLiteral("check a | *ReceiptDesigner*SwitchRow#block_logo/QLabel | \"الشعار\" | *"),
             QStringLiteral("the receipt's blocks carry one Arabic name each for both Arabics (\"الشعار\" for the logo), as the "
                            "block table names them; the Egyptian texts table words the store profile's logo \"اللوجو\"")},
            {QStringLiteral("check d | *ReceiptDesigner* | * | scrolls inside the scroll area *"),
             QStringLiteral("the receipt designer is a fixed-height row whose settings column and preview scroll on their own, "
                            "on a page that scrolls")}};
}

KnownFindings::~KnownFindings()
{
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (!m_seen[i])
            std::cout << "  not seen: " << m_entries[i].finding.toStdString() << " (" << m_entries[i].defect.toStdString() << ")\n";
}

void KnownFindings::add(const QString &finding, const QString &defect)
{
    m_entries.append({finding, defect});
    m_seen.append(false);
}

void KnownFindings::expectClean(QWidget *window, const QString &state, QWidget *page)
{
    QStringList patterns;
    for (const Entry &entry : m_entries)
        patterns << entry.finding;
    for (const auto &[finding, matched] : inspectionFindingsMatched(window, page, patterns, true)) {
        if (matched >= 0)
            m_seen[matched] = true;
        else
            ADD_FAILURE() << state.toStdString() << ": " << inspectionLine(finding).toStdString();
    }
}

QImage shownPicture(QWidget *window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

int stalePixels(QWidget *window, QImage *before, QImage *after)
{
    // A change that has asked for its paint is not stale: what waits in the queue to be painted
    // (the sync status turning to its spinner as a sync starts under the check) is painted
    // first. Where no paint was asked for, the window stays as it was shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QImage shown = shownPicture(window);
    // Afresh means without what any graphics effect kept of an earlier paint: the resize that
    // a person would make clears those too.
    for (QGraphicsEffect *effect : window->findChildren<QGraphicsEffect *>())
        effect->update();
    window->repaint();
    const QImage fresh = shownPicture(window);
    if (before)
        *before = shown;
    if (after)
        *after = fresh;
    if (shown.size() != fresh.size())
        return shown.width() * shown.height();
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
        // Most rows are the same to the byte: only the others are compared pixel by pixel.
        if (std::memcmp(a, b, size_t(shown.width()) * sizeof(QRgb)) == 0)
            continue;
        for (int x = 0; x < shown.width(); ++x)
            if (inspectionColourGap(a[x], b[x]) > 8)
                ++count;
    }
    return count;
}

} // namespace ScreenInspection
