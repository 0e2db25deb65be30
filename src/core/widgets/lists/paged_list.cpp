#include "core/widgets/lists/paged_list.h"

#include "core/theme/app_colors.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/lists/pull_to_refresh.h"
#include "core/widgets/pagination_bar.h"
#include "core/widgets/progress_line.h"
#include "core/widgets/skeleton_rows.h"
#include "core/widgets/state_switcher.h"
#include "core/widgets/surface_card.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr char16_t kInboxIcon = 0xE156; // Material "inbox"
// Rows built beyond the bottom of the view, as a share of its height, so a short scroll shows
// rows already made; further rows are made as the scroll reaches them. Each row costs a few
// hundred microseconds, so the share is kept small enough for a new page to show within a frame.
constexpr double kBuildAhead = 0.25;
constexpr int kUnshownHeight = 600;
} // namespace

PagedRows::PagedRows(Build build, std::function<void()> onPull, QWidget *parent)
    : QScrollArea(parent), m_build(std::move(build))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Window, AppColors::line);
    m_content->setPalette(palette);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_layout->addStretch(1);
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ensureBuilt(); });
    new PullToRefresh(this, std::move(onPull));
}

void PagedRows::reset(int count)
{
    // Old rows go at once: they show items of a page that is no longer the list's.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(0);
        delete item->widget();
        delete item;
    }
    m_count = count;
    m_builtHeight = 0;
    verticalScrollBar()->setValue(0);
    // The palette shows through between rows only: without rows it stays white.
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Window, count > 0 ? AppColors::line : AppColors::white);
    m_content->setPalette(palette);
    ensureBuilt();
}

int PagedRows::builtRows() const
{
    return m_layout->count() - 1;
}

QWidget *PagedRows::rowWidget(int index) const
{
    if (index < 0 || index >= builtRows())
        return nullptr;
    return m_layout->itemAt(index)->widget();
}

void PagedRows::ensureBuilt()
{
    const int view = isVisible() ? viewport()->height() : std::max(viewport()->height(), kUnshownHeight);
    const int wanted = verticalScrollBar()->value() + int(view * (1 + kBuildAhead));
    int built = builtRows();
    while (built < m_count && m_builtHeight < wanted) {
        QWidget *row = m_build ? m_build(built) : nullptr;
        if (!row)
            row = new QWidget;
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, AppColors::white);
        row->setPalette(palette);
        m_layout->insertWidget(built, row);
        m_builtHeight += std::max(row->sizeHint().height(), row->minimumHeight()) + m_layout->spacing();
        ++built;
    }
    // The stretch keeps the rows at the top; the white under them is the card, not a row.
    if (built == m_count) {
        QPalette palette = m_content->palette();
        palette.setColor(QPalette::Window, m_count > 0 ? AppColors::line : AppColors::white);
        m_content->setPalette(palette);
    }
}

void PagedRows::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    ensureBuilt();
}

void PagedRows::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    ensureBuilt();
}

PagedListView::PagedListView(QWidget *toolbar, QWidget *parent) : QWidget(parent)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    if (toolbar)
        m_column->addWidget(toolbar);

    m_progress = new ProgressLine(this);
    m_progress->hide();
    m_column->addWidget(m_progress);

    auto *card = new SurfaceCard(this);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->setSpacing(0);
    m_switcher = new StateSwitcher(card);
    m_switcher->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inside->addWidget(m_switcher, 1);
    m_column->addWidget(card, 1);

    m_loading = new SkeletonRows(skeletonRows);
    m_empty = new EmptyState({.icon = kInboxIcon, .title = std::nullopt, .message = std::nullopt, .action = nullptr});
    m_rows = new PagedRows([this](int index) { return buildRow(index); }, [this] { refresh(); });

    m_pagination = new PaginationBar({.onPage = [this](int page) { load(page); },
                                      .onPerPage = [this](int size) { setPerPage(size); }},
                                     this);
    m_pagination->hide();
    // Below the card, not inside it.
    m_column->addWidget(m_pagination);
}

QString PagedListView::situation() const
{
    return m_switcher->key();
}

void PagedListView::render()
{
    const Snapshot s = snapshot();

    if (QWidget *header = buildHeader(); header || m_header) {
        // Later, not now: a control of the old header may be the one whose press changed
        // the holder, and it is still handling that press.
        if (m_header) {
            m_header->hide();
            m_header->deleteLater();
        }
        m_header = header;
        if (header)
            m_column->insertWidget(m_column->indexOf(m_progress), header);
    }
    m_progress->setVisible(s.hasPage && s.loading);

    if (!s.hasPage && s.loading) {
        m_switcher->setChild(QStringLiteral("loading"), m_loading);
    } else if (!s.hasPage && s.error) {
        if (!m_error || m_shownError != s.error) {
            auto *view = new ErrorState(s.error, [this] { load(1); });
            m_switcher->setChild(QStringLiteral("error"), view);
            // The old view's retry button may be the caller, still inside its click.
            if (m_error)
                m_error->deleteLater();
            m_error = view;
            m_shownError = s.error;
        } else {
            m_switcher->setChild(QStringLiteral("error"), m_error);
        }
    } else if (s.rowCount == 0) {
        m_switcher->setChild(QStringLiteral("empty"), m_empty);
    } else {
        // A published page (loaded, no failure) replaces the rows; a reload in flight or a
        // failed one keeps what is on screen.
        if (!m_rendered || (!s.loading && !s.error) || m_rows->count() != s.rowCount)
            m_rows->reset(s.rowCount);
        m_switcher->setChild(QStringLiteral("rows"), m_rows);
    }
    if (s.hasPage && s.rowCount == 0 && !s.loading && !s.error)
        m_rows->reset(0);
    m_rendered = true;

    const bool paged = s.hasPage && s.total > 0;
    if (paged)
        m_pagination->setPage(s.page, s.lastPage, s.total, s.perPage);
    m_pagination->setVisible(paged);
}
