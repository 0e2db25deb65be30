/*
 * Lets the user correct and prune the rows of an import. ReviewStep takes a review state, works
 * out the counts and the note, filters the rows by the search text and hands them to ReviewList.
 * ReviewList keeps a small pool of ReviewRowView widgets, which place() binds to the rows in view
 * on each scroll, resize or change of rows. Typing writes straight into the bound row; changes of
 * validity and removals go to the cubit, and setState() takes in the renewed state. Captions and
 * rows must share margins, gaps, stretches and minimum widths, or the columns drift apart.
 */
#include "features/products/ui/import/review_step.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/lists/search_field.h"
#include "core/widgets/scroll_bars.h"
#include "features/products/import/texts.h"
#include "features/products/ui/import/wizard_parts.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What the captions leave free at the end of the line for the rows' delete button: 38 for the
// button, 6 for the gap before it and 4 for the end pad. If the sum no longer holds, the captions
// stop standing over their fields.
constexpr int kReviewDeleteSpace = 48;
constexpr int kReviewCardGap = 6;
constexpr int kReviewStartPad = 12;
// Beyond the delete button.
constexpr int kReviewEndPad = 4;
constexpr int kReviewFieldGap = 6;
// Between the captions and the first row.
constexpr int kReviewHeaderGap = 8;

// The name takes twice the room of any other field.
int reviewStretch(const QString &key)
{
    // Captions and fields both take their stretch from here. With the name and two other columns
    // the shares are 2, 1 and 1, so the name gets half the width unless a minimum width asks for
    // more.
    return key == QLatin1String("name") ? 2 : 1;
}

QFont reviewFieldFont(const QString &key)
{
    return AppText::font(14, key == QLatin1String("name") ? 600 : 500);
}

// A barcode column is never narrower than a 13-digit code (and its caption over it): shares
// of the row alone cut it once the sheet has many columns.
int reviewMinWidth(const QString &key)
{
    // Zero sets no floor here; setColumns() still holds such a column to its caption's width.
    if (key != QLatin1String("barcode"))
        return 0;
    // The field's padding (4 each side), the line edit's own margin (2 each side) and a little
    // room for the cursor.
    return QFontMetrics(reviewFieldFont(key)).horizontalAdvance(QStringLiteral("0000000000000")) + 8 + 4 + 4;
}

QString reviewProblemText(const AppLocalizations &l10n, std::optional<ImportProblem> problem)
{
    const ProductsImportTexts words(l10n);
    switch (problem.value_or(ImportProblem::Missing)) {
    case ImportProblem::DecimalComma:
        return words.problemComma();
    case ImportProblem::DuplicateBarcode:
        return words.problemDuplicate();
    case ImportProblem::FormulaWithoutResult:
        return words.problemFormula();
    case ImportProblem::Missing:
        break;
    }
    return {};
}

// A value with a problem reads in red and says what the problem is on hover.
void reviewFieldLook(QLineEdit *field, const AppLocalizations &l10n, std::optional<ImportProblem> problem)
{
    // A missing value has no text to colour, so it gets neither red nor a tooltip; the card's
    // border is what marks an invalid row.
    const bool flagged = problem && *problem != ImportProblem::Missing;
    // This runs for each field on every bind, so an unchanged look returns before the style sheet
    // is set again. The tooltip is compared too, because one problem can give way to another while
    // the field stays flagged. A new field has no property yet, which reads as false and matches
    // the plain style from bind().
    if (field->property("flagged").toBool() == flagged && field->toolTip() == reviewProblemText(l10n, problem))
        return;
    field->setProperty("flagged", flagged);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 4px;%1 }")
            .arg(flagged ? QStringLiteral(" color: %1;").arg(AppColors::css(AppColors::red)) : QString()));
    field->setToolTip(flagged ? reviewProblemText(l10n, problem) : QString());
}

} // namespace

ReviewRowView::ReviewRowView(const AppLocalizations &l10n, Actions actions, QWidget *parent)
    : QWidget(parent), m_l10n(l10n), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("reviewRow"));
}

// Shows another row in the same widgets. Fields are rebuilt only when the row's keys differ from
// those built for; otherwise texts, looks and widths alone change, which keeps scrolling cheap.
// The minimums go by position, in the order of the row's values, and a missing entry counts as 0.
void ReviewRowView::bind(const ImportRowPtr &row, const QList<int> &minimums)
{
    m_row = row;
    QStringList keys;
    for (const auto &[key, text] : row->values())
        keys << key;
    if (keys != m_keys) {
        // The old layout has to go before a new one is made, since a widget that has a layout does
        // not accept another. On the first bind these are null or empty, and deleting null does
        // nothing.
        qDeleteAll(m_fields);
        m_fields.clear();
        delete m_delete;
        delete layout();
        m_keys = keys;
        auto *line = new QHBoxLayout(this);
        // A layout's margins stay where they are set whatever the direction: the start pad goes
        // to the right in Arabic, as the captions have it.
        const bool rtl = m_l10n.language() != AppLocalizations::Language::English;
        line->setContentsMargins(rtl ? kReviewEndPad : kReviewStartPad, kReviewCardGap / 2 + 2, rtl ? kReviewStartPad : kReviewEndPad,
                                 kReviewCardGap / 2 + 2);
        line->setSpacing(kReviewFieldGap);
        for (int i = 0; i < m_keys.size(); ++i) {
            auto *field = new QLineEdit;
            field->setObjectName(QStringLiteral("reviewField_") + m_keys[i]);
            field->setFrame(false);
            // Shares of the row by stretch alone, as the captions above take them.
            field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 4px; }"));
            field->setPlaceholderText(fieldLabel(m_l10n, m_keys[i]));
            field->setFont(reviewFieldFont(m_keys[i]));
            // Every value starts where its column's caption does, numbers too: a field would
            // otherwise place digits by their own direction, at the far side in Arabic.
            field->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
            // textEdited comes from the user's typing and not from setText, so binding a row does
            // not write back into it. The captured index stays right because new keys bring new
            // fields.
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { edited(i, text); });
            line->addWidget(field, reviewStretch(m_keys[i]));
            m_fields << field;
        }
        m_delete = new QToolButton;
        m_delete->setObjectName(QStringLiteral("reviewDelete"));
        AppButtons::icon(m_delete);
        m_delete->setIcon(AppIcons::icon(AppIcons::deleteOutline, AppColors::red));
        m_delete->setToolTip(ProductsImportTexts(m_l10n).deleteRow());
        m_delete->setFixedWidth(kReviewDeleteSpace - kReviewEndPad - kReviewFieldGap);
        // The row is looked up at the click, since the view may have been bound to other rows
        // after the button was made.
        connect(m_delete, &QToolButton::clicked, this, [this] {
            if (m_row && m_actions.remove)
                m_actions.remove(m_row);
        });
        line->addWidget(m_delete);
    }
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_fields[i]->minimumWidth() != minimums.value(i))
            m_fields[i]->setMinimumWidth(minimums.value(i));
    // The text is set only if it differs: a row can be bound again while the user types in it, and
    // setText would throw the cursor to the end. Fields without focus go back to position 0, so a
    // long value shows its beginning.
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString text = row->value(m_keys[i]);
        if (m_fields[i]->text() != text)
            m_fields[i]->setText(text);
        m_fields[i]->setCursorPosition(m_fields[i]->hasFocus() ? m_fields[i]->cursorPosition() : 0);
        reviewFieldLook(m_fields[i], m_l10n, row->problem(m_keys[i]));
    }
    m_invalid = !row->valid();
    update();
}

// Writes one typed value into the row, then renews the field's look and the card's border. The
// list's owner is told only when more than this field may be affected: one more letter in the name
// of a row that stays valid reports nothing, while the letter that makes the row valid does.
void ReviewRowView::edited(int index, const QString &text)
{
    if (!m_row)
        return;
    const bool was = m_row->valid();
    m_row->setValue(m_keys[index], text);
    m_invalid = !m_row->valid();
    reviewFieldLook(m_fields[index], m_l10n, m_row->problem(m_keys[index]));
    update();
    // A barcode's change may make or end a duplicate on another row.
    const bool barcode = m_keys[index] == QLatin1String("barcode");
    if ((barcode || m_row->valid() != was) && m_actions.validityChanged)
        m_actions.validityChanged(m_row);
}

void ReviewRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // In a row 58 high the card runs from 3.5 to 54.5. The half pixels put a 1 px line on pixel
    // centres, so its straight edges stay sharp under antialiasing.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, kReviewCardGap / 2 + 0.5, -0.5, -kReviewCardGap / 2 - 0.5), 10, 10);
    p.fillPath(card, AppColors::white);
    p.setPen(QPen(m_invalid ? AppColors::red : AppColors::border, m_invalid ? 1.5 : 1));
    p.drawPath(card);
}

ReviewList::ReviewList(const AppLocalizations &l10n, ReviewRowView::Actions actions, int columnWidth, QWidget *parent)
    : QAbstractScrollArea(parent), m_l10n(l10n), m_actions(std::move(actions)), m_columnWidth(columnWidth)
{
    setObjectName(QStringLiteral("reviewList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    horizontalScrollBar()->setSingleStep(24);
    ScrollBars::slim(this);
    // A child of the area and not of the viewport, so the captions stay put when the rows scroll
    // up; place() moves them sideways along with the rows.
    m_headerStrip = new QWidget(this);
    m_headerStrip->setObjectName(QStringLiteral("reviewHeaderStrip"));
    m_header = new QWidget(m_headerStrip);
    m_header->setObjectName(QStringLiteral("reviewHeader"));
}

void ReviewList::setColumns(const QStringList &keys)
{
    // The second test lets the first call through even for an empty list of keys, since m_keys
    // starts empty too and the header still needs its layout.
    if (keys == m_keys && m_header->layout())
        return;
    m_keys = keys;
    m_minimums.clear();
    qDeleteAll(m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete m_header->layout();
    auto *line = new QHBoxLayout(m_header);
    // A layout's margins stay where they are set whatever the direction: the start pad goes
    // to the right in Arabic, as the rows have it.
    const bool rtl = m_l10n.language() != AppLocalizations::Language::English;
    line->setContentsMargins(rtl ? kReviewDeleteSpace : kReviewStartPad, 0, rtl ? kReviewStartPad : kReviewDeleteSpace, 0);
    line->setSpacing(kReviewFieldGap);
    for (const QString &key : keys) {
        auto *caption = new QLabel(fieldLabel(m_l10n, key));
        caption->setFont(AppText::font(12, 700));
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, AppColors::muted);
        caption->setPalette(palette);
        // Polishing can change the label's font, so it comes before the text is measured.
        caption->ensurePolished();
        // Shares of the row by stretch, as the fields below take them, but never less than the
        // caption itself: a cut caption leaves the user guessing what a column holds.
        const int minimum = std::max(caption->fontMetrics().horizontalAdvance(caption->text()) + 1, reviewMinWidth(key));
        caption->setMinimumWidth(minimum);
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(caption, reviewStretch(key));
        m_minimums << minimum;
    }
    // The captions stand in the viewport's top margin: 15 high, they would reserve 23, the last 8
    // being the gap.
    const int top = m_header->sizeHint().height() + kReviewHeaderGap;
    setViewportMargins(0, top, 0, 0);
    for (ReviewRowView *view : m_pool)
        view->hide();
    place();
}

void ReviewList::setRows(QList<ImportRowPtr> rows)
{
    m_rows = std::move(rows);
    place();
}

QList<ReviewRowView *> ReviewList::visibleViews() const
{
    QList<ReviewRowView *> out;
    for (ReviewRowView *view : m_pool)
        if (view->isVisibleTo(viewport()))
            out << view;
    std::sort(out.begin(), out.end(), [](const ReviewRowView *a, const ReviewRowView *b) { return a->y() < b->y(); });
    return out;
}

// Minimums of 50, 100 and 70 need 12 + 48 + 2 × 6 + 220 = 292. Above that the width follows the
// viewport up to m_columnWidth; otherwise the need wins, even over m_columnWidth, and place()
// scrolls sideways if it does not fit.
int ReviewList::contentWidth() const
{
    // What the captions' layout needs at the least: every column at its minimum, the gaps
    // between them, the start pad and the room of the delete buttons.
    int needed = kReviewStartPad + kReviewDeleteSpace + std::max(0, int(m_minimums.size()) - 1) * kReviewFieldGap;
    for (const int minimum : m_minimums)
        needed += minimum;
    // The rows keep off the page's sides as the search above them does.
    return std::max(std::min(viewport()->width() - 2 * kWizardSideMargin, m_columnWidth), needed);
}

void ReviewList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    place();
}

// The deltas are not needed, as place() works out each position from the values of both bars.
void ReviewList::scrollContentsBy(int, int)
{
    place();
}

void ReviewList::place()
{
    const int viewWidth = viewport()->width();
    const int width = contentWidth();
    QScrollBar *sideways = horizontalScrollBar();
    sideways->setPageStep(viewWidth);
    // The rows with the room they keep from the page's sides.
    const int span = width + 2 * kWizardSideMargin;
    sideways->setRange(0, std::max(0, span - viewWidth));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    // With rows 900 wide in a view of 800, x runs from the side margin m at value 0 to -100 - m at
    // the end of the range, so both margins can be reached. The other branch relies on this test:
    // std::clamp needs a lower bound no greater than the upper, which holds just while span fits
    // viewWidth.
    if (span > viewWidth) {
        // Scrolled from the start of the line, which is the right in Arabic.
        x = rtl ? viewWidth - width - kWizardSideMargin + sideways->value() : kWizardSideMargin - sideways->value();
    } else {
        // Centred on the whole area rather than the viewport, so the column stays under the
        // search and note above it whichever side the bar takes.
        x = std::clamp((this->width() - width) / 2 - viewport()->x(), kWizardSideMargin, viewWidth - width - kWizardSideMargin);
    }

    const QRect view = viewport()->geometry();
    const int headerHeight = m_header->sizeHint().height();
    m_headerStrip->setGeometry(view.x(), view.y() - viewportMargins().top(), viewWidth, headerHeight);
    m_header->setGeometry(x, 0, width, headerHeight);

    const int total = int(m_rows.size()) * kRowHeight;
    const int viewHeight = viewport()->height();
    verticalScrollBar()->setPageStep(viewHeight);
    // If this pulls the bar's value in, scrollContentsBy() and so place() run again before it
    // returns; the value is therefore read only afterwards.
    verticalScrollBar()->setRange(0, std::max(0, total - viewHeight));
    const int top = verticalScrollBar()->value();
    const int first = top / kRowHeight;
    // Two more than fit whole, for the rows cut at the top and bottom. A view 600 high holds 10
    // whole rows, so up to 12 are shown; scrolled to 100, the first is row 1 at y = -42 and the
    // twelfth ends at 654.
    const int count = std::min<int>(int(m_rows.size()) - first, viewHeight / kRowHeight + 2);
    while (m_pool.size() < count) {
        auto *view = new ReviewRowView(m_l10n, m_actions, viewport());
        m_pool << view;
    }
    for (int i = 0; i < m_pool.size(); ++i) {
        ReviewRowView *view = m_pool[i];
        if (i >= count) {
            view->hide();
            continue;
        }
        const int index = first + i;
        // View i takes row first + i, so scrolling past a row's edge binds the shown views to
        // other rows; a view does not stand for one row.
        view->bind(m_rows[index], m_minimums);
        view->setGeometry(x, index * kRowHeight - top, width, kRowHeight);
        view->show();
    }
}

ReviewStep::ReviewStep(const ImportReview &state, ImportCubit *cubit, int columnWidth, Clock *clock, QWidget *parent)
    : QWidget(parent), m_cubit(cubit)
{
    setObjectName(QStringLiteral("reviewStep"));
    const AppLocalizations &l10n = l10nOf(this);
    const ProductsImportTexts words(l10n);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *above = new QWidget;
    auto *aboveColumn = new QVBoxLayout(above);
    aboveColumn->setContentsMargins(0, 0, 0, 0);
    aboveColumn->setSpacing(8);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(12);
    m_search = new SearchField({.onChanged =
                                    [this](const QString &text) {
                                        m_searchText = text.trimmed().toLower();
                                        refilter();
                                    },
                                .hint = words.search(),
                                .autofocus = false,
                                .clock = clock});
    m_search->setObjectName(QStringLiteral("reviewSearch"));
    m_search->setMaximumWidth(360);
    toolbar->addWidget(m_search, 1);
    toolbar->addStretch(0);
    m_removeProblems = new QPushButton;
    m_removeProblems->setObjectName(QStringLiteral("removeProblems"));
    AppButtons::ghost(m_removeProblems);
    m_removeProblems->setIcon(AppIcons::icon(AppIcons::cleaningServices, AppColors::red));
    m_removeProblems->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(AppColors::css(AppColors::red)));
    // With the cubit as context the connection ends when the cubit is destroyed, so the captured
    // pointer is not used after that.
    connect(m_removeProblems, &QPushButton::clicked, cubit, [cubit] { cubit->removeInvalid(); });
    toolbar->addWidget(m_removeProblems);
    aboveColumn->addLayout(toolbar);

    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("reviewInfo"));
    m_info->setWordWrap(true);
    m_info->setFont(AppText::font(12, 500));
    aboveColumn->addWidget(m_info);
    layout->addWidget(wizardColumn(above, columnWidth));

    QPointer<ImportCubit> held(cubit);
    ReviewRowView::Actions actions;
    actions.validityChanged = [held](const ImportRowPtr &) {
        if (held)
            held->refreshReview();
    };
    actions.remove = [this, held](const ImportRowPtr &row) {
        if (!held)
            return;
        const ProductsImportTexts texts(l10nOf(this));
        held->remove(row);
        // The undo holds only the weak cubit pointer and not this step, so it does not depend on
        // the step still being there when it is pressed.
        toast(this, texts.rowRemoved(), {ToastAction(texts.undo(), [held] {
                                             if (held)
                                                 held->undoRemove();
                                         })});
    };
    m_list = new ReviewList(l10n, std::move(actions), columnWidth);
    layout->addWidget(m_list, 1);
    setState(state);
}

void ReviewStep::setState(const ImportReview &state)
{
    const ProductsImportTexts words(l10nOf(this));
    m_all = state.rows;
    // With 40 rows, 35 valid and 3 lacking, invalid is 5: the button names 5, and the note counts
    // the 3 and the other 2 apart.
    const int invalid = int(state.rows.size()) - state.validCount();
    const int lacking = state.lackingCount();
    m_removeProblems->setVisible(invalid > 0);
    m_removeProblems->setText(words.removeProblems(invalid));
    QStringList parts{words.reviewNote()};
    if (state.skipped > 0)
        parts << words.rowsSkipped(state.skipped);
    if (lacking > 0)
        parts << ImportWording::rowsLacking(l10nOf(this), m_cubit->spec(), lacking);
    if (invalid > lacking)
        parts << words.rowsToCheck(invalid - lacking);
    m_info->setText(parts.join(QStringLiteral("  •  ")));
    QPalette palette = m_info->palette();
    palette.setColor(QPalette::WindowText, invalid > 0 ? AppColors::red : AppColors::muted);
    m_info->setPalette(palette);
    // The captions follow the first row alone, so all rows must carry the same fields in the same
    // order. They come from the whole state and not the filtered rows, so a search without a match
    // keeps them.
    QStringList keys;
    if (!state.rows.isEmpty())
        for (const auto &[key, text] : state.rows.first()->values())
            keys << key;
    // Columns go before rows, because setRows() binds the views with the minimums that
    // setColumns() works out.
    m_list->setColumns(keys);
    refilter();
}

// A row is shown if any one of its values contains the search text, and the break keeps it from
// being added once per match. The filtered list holds the same row pointers, so edits made during
// a search reach the full list too.
void ReviewStep::refilter()
{
    if (m_searchText.isEmpty()) {
        m_list->setRows(m_all);
        return;
    }
    QList<ImportRowPtr> shown;
    for (const ImportRowPtr &row : m_all) {
        for (const auto &[key, text] : row->values()) {
            if (text.contains(m_searchText, Qt::CaseInsensitive)) {
                shown << row;
                break;
            }
        }
    }
    m_list->setRows(std::move(shown));
}
