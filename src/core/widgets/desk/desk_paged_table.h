#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/watch.h"
#include "core/widgets/desk/desk_table.h"
#include "core/widgets/error_state.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/skeleton_rows.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class ProgressLine;
class QStackedLayout;

// What a paged desk table shows, without its row type: the table, or the error view of a
// first load that failed, and the progress line over the table's top edge while a load runs.
class DeskPagedFrame : public QWidget
{
    Q_OBJECT
public:
    static constexpr int skeletonRows = 8;

    ProgressLine *progressLine() const { return m_progress; }
    bool isLoadingShown() const;
    // The error view while it replaces the table; none otherwise.
    ErrorState *errorView() const { return m_error; }

protected:
    explicit DeskPagedFrame(QWidget *parent);

    void setTable(DeskTableView *table);
    // Replaces the table with the error view of `error` (kept while it is the same failure).
    void showError(std::exception_ptr error, std::function<void()> onRetry);
    void showTable();
    void setLoading(bool loading);

    void resizeEvent(QResizeEvent *event) override;

private:
    DeskTableView *m_table;
    QStackedLayout *m_stack;
    QPointer<ErrorState> m_error;
    ProgressLine *m_progress;
};

// A desk table bound to a page state holder: the skeleton until the first page arrives, the
// error view when that first load fails, the empty view or the rows after; the pagination bar
// always under it; and, during any load, the progress line over the rows on screen.
template<typename T>
class DeskPagedTable final : public DeskPagedFrame
{
public:
    struct Params
    {
        QList<DeskColumn<T>> columns{};
        std::function<void(const T &)> onTap{};
        std::function<bool(const T &)> isSelected{};
        QWidget *empty = nullptr;                    // as a rule an EmptyState
        std::function<void()> onEscape{};
    };

    // The holder must outlive the table; the table only reads it and asks it to load.
    DeskPagedTable(PagedCubit<T> &cubit, Params params, QWidget *parent = nullptr)
        : DeskPagedFrame(parent), m_cubit(cubit)
    {
        m_bar = new PaginationBar({.onPage = [this](int page) { m_cubit.load(page); },
                                   .onPerPage = [this](int size) { m_cubit.setPerPage(size); }});
        typename DeskTable<T>::Params table;
        table.columns = std::move(params.columns);
        table.onTap = std::move(params.onTap);
        table.isSelected = std::move(params.isSelected);
        table.empty = params.empty;
        table.onEscape = std::move(params.onEscape);
        table.footer = m_bar;
        m_table = new DeskTable<T>(std::move(table));
        setTable(m_table);
        watch(&cubit, this, [this] { render(); });
    }

    DeskTable<T> *table() const { return m_table; }
    PaginationBar *pagination() const { return m_bar; }

private:
    void render()
    {
        const PagedState<T> &state = m_cubit.state();
        const bool noPage = !state.page.has_value();
        setLoading(state.loading);
        if (noPage && state.error) {
            showError(state.error, [this] { m_cubit.load(); });
            return;
        }
        showTable();

        // The holder republishes the same page with every change of its flags: rebuild the
        // rows only when the page itself is new.
        const QList<T> rows = noPage ? QList<T>() : state.page->data;
        if (!m_rowsShown || !rows.isSharedWith(m_table->rows()))
            m_table->setRows(rows);
        m_rowsShown = true;

        if (noPage && state.loading) {
            if (!m_table->placeholder())
                m_table->setPlaceholder(new SkeletonRows(skeletonRows));
        } else {
            m_table->setPlaceholder(nullptr);
        }

        // Unlike the paged lists, the desk table shows the bar always, also before any page.
        m_bar->setPage(noPage ? 1 : state.page->page, noPage ? 1 : state.page->lastPage, noPage ? 0 : state.page->total,
                       state.perPage);
    }

    PagedCubit<T> &m_cubit;
    DeskTable<T> *m_table = nullptr;
    PaginationBar *m_bar = nullptr;
    bool m_rowsShown = false;
};
