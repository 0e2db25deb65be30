#include "core/widgets/desk/detail_panel.h"

#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DetailSection::DetailSection(QString title, std::initializer_list<Row> rows) : m_title(std::move(title))
{
    for (const Row &row : rows)
        add(row.first, row.second);
}

void DetailSection::append(const QString &label, const QString &value)
{
    m_rows.append({label, value});
}

void DetailSection::add(const QString &label, const QString &value)
{
    for (Row &row : m_rows) {
        if (row.first == label) {
            row.second = value;
            return;
        }
    }
    m_rows.append({label, value});
}

namespace {

// A value ends at the panel's trailing edge whatever its own script: a wrapped label lays out
// an Arabic value in a left-to-right panel (or a phone number in a right-to-left one) by the
// text's direction, which put it against the label column instead.
class DetailValueLabel final : public QLabel
{
public:
    DetailValueLabel(const QString &text, QWidget *parent) : QLabel(text, parent) { align(); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            align();
        QLabel::changeEvent(event);
    }

private:
    void align() { setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight)); }
};

// The near-white rounded box holding a section's lines.
class SectionBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::rgb(0xFBFCFD));
        p.drawRoundedRect(rect(), 12, 12);
    }
};

// The foot of the panel, under a hairline.
class Footer final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), AppColors::hairline);
    }
};

QWidget *sectionView(const DetailSection &section, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new ElidedLabel(section.title(), block);
    title->setFont(AppText::font(14, 700));
    title->setTextColor(AppColors::brand);
    column->addWidget(title);

    auto *box = new SectionBox(block);
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->setSpacing(6);
    for (const DetailSection::Row &row : section.rows()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        QLabel *label = AppText::micro(block, row.first, box);
        // The caption keeps its own width and the value takes the rest: halves would break a
        // date and its time across two lines in a narrow panel.
        line->addWidget(label, 0, Qt::AlignTop);
        auto *value = new DetailValueLabel(row.second, box);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        value->setFont(AppText::font(13, 700));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette p = value->palette();
        p.setColor(QPalette::WindowText, AppColors::text);
        value->setPalette(p);
        line->addWidget(value, 1);
        lines->addLayout(line);
    }
    column->addWidget(box);
    return block;
}

} // namespace

DetailPanel::DetailPanel(Params params, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 12, 8, 8);
    head->setSpacing(8);
    auto *title = new ElidedLabel(params.title, this);
    title->setMaxLines(2);
    title->setFont(AppText::font(17, 700));
    title->setTextColor(AppColors::text);
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setIcon(AppIcons::icon(AppIcons::close, AppColors::slate));
    AppButtons::icon(close);
    const auto onClose = params.onClose;
    connect(close, &QToolButton::clicked, this, [onClose] {
        if (onClose)
            onClose();
    });
    m_close = close;
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(16, 4, 16, 16);
    list->setSpacing(16);
    if (params.header)
        list->addWidget(params.header);
    for (const DetailSection &section : params.sections) {
        // An empty section is left out whole, title included.
        if (section.isEmpty())
            continue;
        list->addWidget(sectionView(section, body));
        m_shown.append(section.title());
    }
    list->addStretch(1);
    scroll->setWidget(body);
    // The scroll area paints its content's background by default: the panel is white.
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    if (!params.actions.isEmpty()) {
        m_footer = new Footer(this);
        auto *flow = new FlowLayout(m_footer, 8, 8);
        flow->setContentsMargins(16, 13, 16, 12);
        for (QWidget *action : params.actions)
            flow->addWidget(action);
        column->addWidget(m_footer);
    }
}
