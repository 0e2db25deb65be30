/*
 * Switches a stacked layout between the table and an error view, with a progress line kept outside
 * that layout and sized by hand. setTable() has to come before showTable(), which makes the table
 * current without a check.
 */
#include "core/widgets/desk/desk_paged_table.h"

#include "core/widgets/progress_line.h"

#include <QStackedLayout>

DeskPagedFrame::DeskPagedFrame(QWidget *parent)
    : QWidget(parent), m_table(nullptr), m_stack(new QStackedLayout(this)), m_progress(new ProgressLine(this))
{
    m_progress->hide();
}

void DeskPagedFrame::setTable(DeskTableView *table)
{
    m_table = table;
    m_stack->addWidget(table);
    m_stack->setCurrentWidget(table);
}

bool DeskPagedFrame::isLoadingShown() const
{
    return !m_progress->isHidden();
}

void DeskPagedFrame::showError(std::exception_ptr error, std::function<void()> onRetry)
{
    // Compares the exception object, not its text: the same failure keeps its view and its first
    // onRetry, and a new one gets a new view.
    if (!m_error || m_error->error() != error) {
        if (m_error) {
            m_stack->removeWidget(m_error);
            m_error->deleteLater();
        }
        m_error = new ErrorState(error, std::move(onRetry), this);
        m_stack->addWidget(m_error);
    }
    m_stack->setCurrentWidget(m_error);
}

void DeskPagedFrame::showTable()
{
    if (m_error) {
        m_stack->removeWidget(m_error);
        // Deletion waits for the event loop, as a retry started inside this view can lead back
        // here.
        m_error->deleteLater();
        m_error = nullptr;
    }
    m_stack->setCurrentWidget(m_table);
}

void DeskPagedFrame::setLoading(bool loading)
{
    // Over the top edge of the table, across its full width, above whatever it shows.
    m_progress->setVisible(loading);
    if (loading) {
        m_progress->setGeometry(0, 0, width(), ProgressLine::thickness);
        m_progress->raise();
    }
}

void DeskPagedFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_progress->setGeometry(0, 0, width(), ProgressLine::thickness);
}
