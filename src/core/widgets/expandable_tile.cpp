/*
 * Builds a header row over an optional body and shows or hides that body in place. The header is a
 * plain widget whose mouse and key events the tile watches through an event filter; a click or key
 * goes through toggle() to setExpanded(), which sets the body's visibility, redraws the chevron
 * and emits expandedChanged. Without a body there is no chevron and the header does not react.
 */
#include "core/widgets/expandable_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>

namespace {

constexpr int kChevronPx = 22;

} // namespace

ExpandableTile::ExpandableTile(Params params, QWidget *parent) : QWidget(parent), m_body(params.body)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    // Without a body the header gets neither the hand cursor nor the keyboard focus, so it does
    // not pass for something that opens.
    m_header->setCursor(m_body ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_header->setFocusPolicy(m_body ? Qt::StrongFocus : Qt::NoFocus);
    m_header->installEventFilter(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    if (params.leading)
        row->addWidget(params.leading, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(params.title, m_header);
    m_title->setFont(AppText::font(14, params.boldTitle ? 700 : 600));
    m_title->setWordWrap(true);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::text)));
    texts->addWidget(m_title);
    m_subtitle = new ElidedLabel(params.subtitle, m_header);
    m_subtitle->setFont(AppText::font(12));
    m_subtitle->setMaxLines(2);
    m_subtitle->setTextColor(params.subtitleColor.value_or(AppColors::muted));
    // A hidden widget takes no room in the layout, so a title without a subtitle is centred on its
    // own.
    m_subtitle->setVisible(!params.subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    if (params.trailing)
        row->addWidget(params.trailing, 0, Qt::AlignVCenter);
    if (m_body) {
        m_chevron = new QLabel(m_header);
        m_chevron->setFixedSize(kChevronPx, kChevronPx);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_header);

    if (m_body) {
        m_body->setParent(this);
        column->addWidget(m_body);
        // Hidden explicitly, as a child that is not would appear together with the tile when that
        // is first shown.
        m_body->hide();
    }
    // m_expanded is already false, so this emits nothing; it is needed to draw the chevron for the
    // first time.
    setExpanded(false);
}

void ExpandableTile::setExpanded(bool expanded)
{
    const bool changed = expanded != m_expanded;
    m_expanded = expanded && m_body;
    if (m_body)
        m_body->setVisible(m_expanded);
    if (m_chevron) {
        // Drawn afresh from the upright glyph each time, so turns do not add up. A half turn keeps
        // the square size, and the glyph still fits the label.
        QPixmap glyph = AppIcons::pixmap(AppIcons::expandMore, kChevronPx, AppColors::slate, devicePixelRatioF());
        if (m_expanded)
            glyph = glyph.transformed(QTransform().rotate(180));
        m_chevron->setPixmap(glyph);
    }
    if (changed)
        Q_EMIT expandedChanged(m_expanded);
}

QString ExpandableTile::title() const
{
    return m_title->text();
}

QString ExpandableTile::subtitle() const
{
    return m_subtitle->text();
}

bool ExpandableTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && m_body) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The position is in the header's coordinates. As with a button, letting go outside
            // the header after pressing on it does not toggle.
            if (mouse->button() == Qt::LeftButton && m_header->rect().contains(mouse->position().toPoint())) {
                toggle();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                toggle();
                return true;
            }
        }
    }
    // Other events go on to the header as usual, since the base filter does not stop them.
    return QWidget::eventFilter(watched, event);
}

void ExpandableTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::white);
}
