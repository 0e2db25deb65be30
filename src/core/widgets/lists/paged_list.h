#pragma once

#include "core/pagination/paged_cubit.h"
#include "core/utils/watch.h"

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class EmptyState;
#include "core/widgets/error_state.h"
class PaginationBar;
class ProgressLine;
class QVBoxLayout;
class SkeletonRows;
class StateSwitcher;

// The rows of a page inside a scroll area, built as they scroll into view: a page of 100
// rows costs only the rows on screen. Rows sit on the line colour one pixel apart, which
// draws the dividers. Turning the wheel up past the top asks for a refresh (`PullToRefresh`).
class PagedRows final : public QScrollArea
{
    Q_OBJECT
public:
    using Build = std::function<QWidget *(int index)>;

    PagedRows(Build build, std::function<void()> onPull, QWidget *parent = nullptr);

    // New rows: `count` of them, none built yet; back at the top.
    void reset(int count);
    int count() const { return m_count; }
    int builtRows() const;
    QWidget *rowWidget(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ensureBuilt();

    Build m_build;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    int m_count = 0;
    int m_builtHeight = 0;
};

// The body of a paged list without its row type: the skeleton, error, empty or rows view
// chosen from the holder's state, cross-faded; above it an optional header and a thin
// progress line while a shown page reloads; below it the pagination bar.
class PagedListView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int skeletonRows = 8;

    // "loading", "error", "empty" or "rows".
    QString situation() const;
    StateSwitcher *switcher() const { return m_switcher; }
    PagedRows *rows() const { return m_rows; }
    PaginationBar *paginationBar() const { return m_pagination; }
    ProgressLine *progressLine() const { return m_progress; }
    ErrorState *errorView() const { return m_error; }
    QWidget *headerView() const { return m_header; }

protected:
    // `toolbar` (none allowed) stays above the header for the list's whole life.
    PagedListView(QWidget *toolbar, QWidget *parent);

    struct Snapshot
    {
        bool hasPage = false;
        int rowCount = 0;
        qint64 page = 1;
        qint64 lastPage = 1;
        qint64 total = 0;
        int perPage = 10;
        bool loading = true;
        std::exception_ptr error;
    };

    virtual Snapshot snapshot() const = 0;
    virtual QWidget *buildRow(int index) = 0;
    // The header for the present state; none for no header.
    virtual QWidget *buildHeader() = 0;
    virtual void load(int page) = 0;
    virtual void setPerPage(int size) = 0;
    virtual void refresh() = 0;

    // Reads the state again; the template calls it on every change of the holder.
    void render();

private:
    QVBoxLayout *m_column;
    QWidget *m_header = nullptr;
    ProgressLine *m_progress;
    StateSwitcher *m_switcher;
    SkeletonRows *m_loading;
    EmptyState *m_empty;
    QPointer<ErrorState> m_error;
    std::exception_ptr m_shownError;
    PagedRows *m_rows;
    PaginationBar *m_pagination;
    bool m_rendered = false;
};

// A list showing the page of a `PagedCubit<T>`, each item through `itemBuilder`.
template<typename T>
class PagedList final : public PagedListView
{
public:
    using ItemBuilder = std::function<QWidget *(QWidget *context, const T &item)>;
    using HeaderBuilder = std::function<QWidget *(QWidget *context, const PagedState<T> &state)>;

    struct Params
    {
        ItemBuilder itemBuilder = {};
        HeaderBuilder header = {};  // none: no header
        QWidget *toolbar = nullptr; // built once, kept above the header
    };

    PagedList(PagedCubit<T> *cubit, Params params, QWidget *parent = nullptr)
        : PagedListView(params.toolbar, parent), m_cubit(cubit), m_params(std::move(params))
    {
        if (!watch(cubit, this, [this] { render(); }))
            render();
    }

    PagedCubit<T> *cubit() const { return m_cubit; }

protected:
    Snapshot snapshot() const override
    {
        Snapshot s;
        if (!m_cubit)
            return s;
        const PagedState<T> &state = m_cubit->state();
        s.hasPage = state.page.has_value();
        if (state.page) {
            s.rowCount = int(state.page->data.size());
            s.page = state.page->page;
            s.lastPage = state.page->lastPage;
            s.total = state.page->total;
        }
        s.perPage = state.perPage;
        s.loading = state.loading;
        s.error = state.error;
        return s;
    }

    QWidget *buildRow(int index) override
    {
        if (!m_cubit || !m_cubit->state().page || !m_params.itemBuilder)
            return nullptr;
        return m_params.itemBuilder(this, m_cubit->state().page->data.at(index));
    }

    QWidget *buildHeader() override
    {
        return m_params.header && m_cubit ? m_params.header(this, m_cubit->state()) : nullptr;
    }

    void load(int page) override
    {
        if (m_cubit)
            m_cubit->load(page);
    }
    void setPerPage(int size) override
    {
        if (m_cubit)
            m_cubit->setPerPage(size);
    }
    void refresh() override
    {
        if (m_cubit)
            m_cubit->refresh();
    }

private:
    QPointer<PagedCubit<T>> m_cubit;
    Params m_params;
};
