/*
 * Lays out a strip with a total, a page-size drop-down, a page label and two step buttons, all
 * filled from the one stored m_params. refresh() turns those values into texts, icons and enabled
 * states; the constructor, setPage() and changes of language or direction all end there. A click
 * leaves m_params alone and passes the wanted number to a callback, so the page label moves on
 * only once setPage() brings new values.
 */
#include "core/widgets/pagination_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/script_name.h"
#include "core/widgets/texts.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

PaginationBar::PaginationBar(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 12, 8);
    row->setSpacing(8);

    m_total = new QLabel(this);
    m_total->setFont(AppText::font(13, 500));
    setTextColor(m_total, AppColors::slate);
    row->addWidget(m_total);
    row->addStretch(1);

    m_sizes = new QComboBox(this);
    m_sizes->setFont(AppText::font(13));
    row->addWidget(m_sizes);
    // activated fires only when the user picks an entry. The clear() and setCurrentIndex() calls
    // in refresh() therefore never reach onPerPage as if they were choices.
    connect(m_sizes, &QComboBox::activated, this, [this](int index) {
        const int size = m_sizes->itemData(index).toInt();
        if (m_params.onPerPage)
            m_params.onPerPage(size);
    });

    m_back = new QToolButton(this);
    AppButtons::icon(m_back);
    row->addWidget(m_back);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Holds the same limit as the button's enabled state: page 3 reports 2, page 1 reports
        // nothing. The callback may be empty.
        if (m_params.onPage && m_params.page >= 2)
            m_params.onPage(int(m_params.page - 1));
    });

    m_pageText = new QLabel(this);
    m_pageText->setFont(AppText::font(13, 600));
    setTextColor(m_pageText, AppColors::text);
    row->addWidget(m_pageText);

    m_next = new QToolButton(this);
    ScriptName::set(m_next, QStringLiteral("pageNext"));
    AppButtons::icon(m_next);
    row->addWidget(m_next);
    connect(m_next, &QToolButton::clicked, this, [this] {
        if (m_params.onPage && m_params.page < m_params.lastPage)
            m_params.onPage(int(m_params.page + 1));
    });

    // Writes to all five child widgets, so it has to come after the last of them is created.
    refresh();
}

int PaginationBar::shownSize(int perPage)
{
    for (int size : sizes) {
        if (size == perPage)
            return size;
    }
    // A perPage of 30 matches no entry and shows as 10, while m_params.perPage stays 30.
    return sizes.front();
}

// Replaces the four numbers and keeps the callbacks given at construction. It calls neither of
// them, so answering a click with setPage() does not loop.
void PaginationBar::setPage(qint64 page, qint64 lastPage, qint64 total, int perPage)
{
    m_params.page = page;
    m_params.lastPage = lastPage;
    m_params.total = total;
    m_params.perPage = perPage;
    refresh();
}

QString PaginationBar::totalText() const
{
    return m_total->text();
}

QString PaginationBar::pageText() const
{
    return m_pageText->text();
}

void PaginationBar::refresh()
{
    const WidgetsTexts texts(l10nOf(this));
    m_total->setText(texts.paginationTotal(m_params.total));
    m_pageText->setText(texts.paginationPage(m_params.page, m_params.lastPage));

    // The entries carry translated texts, so they are built anew each time. Clearing also drops
    // the selection, which is set again below.
    m_sizes->clear();
    for (int size : sizes)
        m_sizes->addItem(texts.paginationPerPage(size), size);
    // shownSize() returns one of the sizes just added, so findData() always finds an entry.
    m_sizes->setCurrentIndex(m_sizes->findData(shownSize(m_params.perPage)));

    // Back points to the start edge and Next to the end edge, in either direction.
    m_back->setIcon(AppIcons::icon(AppIcons::alongLine(AppIcons::chevronLeft, layoutDirection()), AppColors::slate));
    m_next->setIcon(AppIcons::icon(AppIcons::alongLine(AppIcons::chevronRight, layoutDirection()), AppColors::slate));
    m_back->setToolTip(texts.paginationBack());
    m_next->setToolTip(texts.paginationNext());
    m_back->setAccessibleName(texts.paginationBack());
    m_next->setAccessibleName(texts.paginationNext());
    // On page 1 of 1 both buttons are off; on page 2 of 3 both are on.
    m_back->setEnabled(m_params.page >= 2);
    m_next->setEnabled(m_params.page < m_params.lastPage);
}

void PaginationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::white);
    p.fillRect(QRect(0, 0, width(), 1), AppColors::hairline);
}

void PaginationBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
    QWidget::changeEvent(event);
}
