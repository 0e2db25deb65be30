#pragma once

#include "features/products/import/import_cubit.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <functional>

class AppLocalizations;
class Clock;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SearchField;

// One reviewed row: a borderless field per value and a delete button, in a card with a red
// border while the row is not valid.
class ReviewRowView final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const ImportRowPtr &)> validityChanged;
        std::function<void(const ImportRowPtr &)> remove;
    };

    ReviewRowView(const AppLocalizations &l10n, Actions actions, QWidget *parent = nullptr);

    // `minimums`: the least width of each field's column, as the list's header takes it.
    void bind(const ImportRowPtr &row, const QList<int> &minimums);
    const ImportRowPtr &row() const { return m_row; }
    QList<QLineEdit *> fields() const { return m_fields; }
    QToolButton *deleteButton() const { return m_delete; }
    bool showsInvalid() const { return m_invalid; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void edited(int index, const QString &text);

    const AppLocalizations &m_l10n;
    Actions m_actions;
    ImportRowPtr m_row;
    QStringList m_keys;
    QList<QLineEdit *> m_fields;
    QToolButton *m_delete = nullptr;
    bool m_invalid = false;
};

// The reviewed rows under their column captions, built only for the rows in view, each 58 px
// high. The area spans the page, so its bar stands at the page's edge, and lays the captions
// and rows in a column centred within `columnWidth` and kept off the page's sides
// (kWizardSideMargin). No column is narrower than its caption
// (nor a barcode than its 13 digits): when they need more than the page has, the captions and
// rows scroll sideways together.
class ReviewList final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 58;

    ReviewList(const AppLocalizations &l10n, ReviewRowView::Actions actions, int columnWidth, QWidget *parent = nullptr);

    // The row fields, in their order: one caption each.
    void setColumns(const QStringList &keys);
    void setRows(QList<ImportRowPtr> rows);
    const QList<ImportRowPtr> &rows() const { return m_rows; }
    // The views now showing rows, top to bottom.
    QList<ReviewRowView *> visibleViews() const;
    QWidget *header() const { return m_header; }
    // The width the captions and rows are laid in.
    int contentWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void place();

    const AppLocalizations &m_l10n;
    ReviewRowView::Actions m_actions;
    int m_columnWidth;
    QList<ImportRowPtr> m_rows;
    QList<ReviewRowView *> m_pool;
    QStringList m_keys;
    QList<int> m_minimums;
    // Clips the caption line to the rows' width, above the viewport.
    QWidget *m_headerStrip = nullptr;
    QWidget *m_header = nullptr;
};

// The third step: search, removing the rows with problems, the note on what needs fixing,
// the column captions and the rows to edit.
class ReviewStep final : public QWidget
{
    Q_OBJECT
public:
    // The search, the note and the rows keep within `columnWidth`, centred and off the page's
    // sides; the step spans.
    // The search reports on `clock` (none: the system clock).
    ReviewStep(const ImportReview &state, ImportCubit *cubit, int columnWidth, Clock *clock = nullptr,
               QWidget *parent = nullptr);

    // A new state of the same review: counts, colours and the shown rows follow; the search
    // text stays.
    void setState(const ImportReview &state);

    SearchField *searchField() const { return m_search; }
    QPushButton *removeProblemsButton() const { return m_removeProblems; }
    QLabel *infoLine() const { return m_info; }
    ReviewList *list() const { return m_list; }
    const QString &searchText() const { return m_searchText; }

private:
    void refilter();

    ImportCubit *m_cubit;
    QList<ImportRowPtr> m_all;
    QString m_searchText;
    SearchField *m_search = nullptr;
    QPushButton *m_removeProblems = nullptr;
    QLabel *m_info = nullptr;
    ReviewList *m_list = nullptr;
};
