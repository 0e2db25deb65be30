/*
 * Shows how the columns of an imported sheet map to fields and passes the user's choices on.
 * ColumnsStep is built from one ImportColumns state: a drop-down for the title row, a NeedChip per
 * required field and a ColumnLine per title cell. None of these widgets changes its own record of
 * the mapping; a choice goes to the ImportCubit through setHeaderRow() or setField(), and the
 * wizard page builds a new step from the state that follows. The cubit must therefore outlive the
 * step.
 */
#include "features/products/ui/import/columns_step.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/products/import/texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Limits on what is drawn from the sheet: rows offered as the title row, sample rows read per
// column, and filled cells shown in a drop-down entry.
constexpr int kColumnsTitleRows = 15;
constexpr int kColumnsSampleRows = 2;
constexpr int kColumnsEntryCells = 4;

// WindowText is the palette role a QLabel draws its text with. The palette is copied first so that
// its other colours stay.
void columnsTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// The look is settled here from met, and there is no setter: a changed mapping needs a new chip.
NeedChip::NeedChip(const QString &caption, bool met, QWidget *parent) : QFrame(parent), m_caption(caption), m_met(met)
{
    setObjectName(QStringLiteral("needChip"));
    const QColor tone = met ? AppColors::Tone::green : AppColors::red;
    setStyleSheet(QStringLiteral("#needChip { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(AppColors::css(AppColors::withOpacity(tone, 0.08)), AppColors::css(AppColors::withOpacity(tone, 0.35))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(met ? AppIcons::checkCircle : AppIcons::warning, 16, tone, devicePixelRatioF()));
    row->addWidget(icon);
    auto *text = new QLabel(caption);
    text->setFont(AppText::font(13, 600));
    columnsTextColor(text, tone);
    row->addWidget(text);
}

ColumnLine::ColumnLine(const AppLocalizations &l10n, const ImportSpec &spec, int column, const QString &title, const QStringList &samples,
                       std::optional<QString> field, std::function<void(int, std::optional<QString>)> choose,
                       QWidget *parent)
    : QFrame(parent), m_column(column), m_field(std::move(field))
{
    setObjectName(QStringLiteral("columnLine"));
    const ProductsImportTexts words(l10n);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A column without a title still gets a visible dash, so its line can be told from an empty
    // one.
    auto *name = new ElidedLabel(title.isEmpty() ? QStringLiteral("—") : title);
    name->setObjectName(QStringLiteral("columnTitle"));
    name->setFont(AppText::font(14, 700));
    name->setTextColor(AppColors::text);
    texts->addWidget(name);
    // Empty samples are left out so that no separator stands alone: "", "Red" shows just "Red".
    QStringList shown;
    for (const QString &sample : samples)
        if (!sample.isEmpty())
            shown << sample;
    auto *sampleLine = new ElidedLabel(shown.join(QStringLiteral("  ·  ")));
    sampleLine->setObjectName(QStringLiteral("columnSamples"));
    sampleLine->setFont(AppText::font(12, 500));
    sampleLine->setTextColor(AppColors::muted);
    texts->addWidget(sampleLine);
    row->addLayout(texts, 1);

    auto *arrow = new QLabel;
    // Every language but English counts as right-to-left here, and the arrow is swapped so that it
    // still points from the title towards the field.
    const bool rtl = l10n.language() != AppLocalizations::Language::English;
    arrow->setPixmap(AppIcons::pixmap(rtl ? AppIcons::arrowBack : AppIcons::arrowForward, 18, AppColors::faint,
                                      devicePixelRatioF()));
    row->addWidget(arrow);

    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("columnField"));
    m_choice->setFixedWidth(kChoiceWidth);
    // The first entry carries an invalid QVariant, which the handler below turns into nullopt,
    // meaning that the column fills no field.
    m_choice->addItem(words.ignore(), QVariant());
    m_choice->setItemData(0, QBrush(AppColors::faint), Qt::ForegroundRole);
    for (const QString &key : spec.fields)
        m_choice->addItem(fieldLabel(l10n, key), key);
    // findData() gives -1 for a key that spec.fields does not hold, and max() turns that into 0,
    // the ignore entry.
    m_choice->setCurrentIndex(m_field ? std::max(0, m_choice->findData(*m_field)) : 0);
    // activated fires for the user's choice alone, so setting the index above sends nothing.
    // m_field is left as it was, since it describes the state this line was built from.
    connect(m_choice, &QComboBox::activated, this, [this, choose](int index) {
        const QVariant key = m_choice->itemData(index);
        choose(m_column, key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt);
    });
    row->addWidget(m_choice);
}

void ColumnLine::paintEvent(QPaintEvent *)
{
    // The half-pixel inset puts the one-pixel pen on whole pixels: the left edge at 0.5 covers 0
    // to 1, so the border stays sharp and is not cut off. A column with a field is tinted, one
    // without stays white.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, m_field ? AppColors::tealTrack : AppColors::white);
    p.setPen(QPen(m_field ? AppColors::withOpacity(AppColors::brand, 0.35) : AppColors::border, 1));
    p.drawPath(path);
}

QString ColumnsStep::preview(const QString &text)
{
    // A cell may hold thousands of characters: laying out (or eliding) all of them for a
    // one-line glimpse would cost more than the whole step.
    if (text.size() <= kPreviewChars)
        return text;
    // A text of 60 characters comes back whole; one of 61 keeps its first 60 and gains the
    // ellipsis.
    return text.left(kPreviewChars) + QChar(0x2026);
}

// The position counts from 0 and is shown from 1. Empty cells are skipped and do not count towards
// the limit: position 0 with "Name", "", "Price" gives "1  ·  Name | Price".
QString ColumnsStep::rowEntry(int position, const QStringList &row)
{
    QStringList cells;
    for (const QString &text : row) {
        if (text.isEmpty())
            continue;
        cells << preview(text);
        if (cells.size() == kColumnsEntryCells)
            break;
    }
    return QString::number(position + 1) + QStringLiteral("  ·  ") + cells.join(QStringLiteral(" | "));
}

ColumnsStep::ColumnsStep(const ImportColumns &state, ImportCubit *cubit, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("columnsStep"));
    const ProductsImportTexts words(l10nOf(this));
    const ImportSpec &spec = cubit->spec();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("columnsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 8, 0, 16);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("columnsList"));
    list->setMaximumWidth(kMaxWidth);
    // The list's stretch of 100 against 1 on each side gives it nearly all the width until it
    // reaches kMaxWidth; beyond that the two equal stretches share the rest and keep it centred.
    centre->addStretch(1);
    centre->addWidget(list, 100);
    centre->addStretch(1);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *titleLabel = new QLabel(words.titleRow());
    titleLabel->setFont(AppText::font(13, 600));
    columnsTextColor(titleLabel, AppColors::slate);
    layout->addWidget(titleLabel);
    m_titleRow = new QComboBox;
    m_titleRow->setObjectName(QStringLiteral("titleRow"));
    // The width follows a fixed count of 20 characters instead of the longest entry, so a row with
    // long cells cannot widen the step.
    m_titleRow->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_titleRow->setMinimumContentsLength(20);
    const int rows = std::min<int>(int(state.rows.size()), kColumnsTitleRows);
    for (int r = 0; r < rows; ++r)
        m_titleRow->addItem(rowEntry(r, state.rows[r]), r);
    // A title row beyond the offered ones has no entry to select: with headerRow at 20 and 15
    // entries the index is -1 and the drop-down shows no choice.
    m_titleRow->setCurrentIndex(state.headerRow < rows ? state.headerRow : -1);
    // The cubit is the context object, so the connection ends with it. The captured step is alive
    // whenever this runs, because the signal comes from its own drop-down.
    connect(m_titleRow, &QComboBox::activated, cubit, [cubit, this](int index) {
        cubit->setHeaderRow(m_titleRow->itemData(index).toInt());
    });
    layout->addWidget(m_titleRow);

    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 6, 0, 6);
    for (const QString &key : spec.required) {
        auto *chip = new NeedChip(fieldLabel(l10nOf(this), key), state.mapping.hasField(key));
        m_needs << chip;
        flow->addWidget(chip);
    }
    layout->addWidget(chips);

    // The title row decides how many lines there are. If it lies outside the sheet the titles are
    // empty and no line is built.
    const QStringList titles = state.headerRow < state.rows.size() ? state.rows[state.headerRow] : QStringList();
    for (int c = 0; c < titles.size(); ++c) {
        QStringList samples;
        // Samples come from the rows right below the titles: headerRow 3 reads rows 4 and 5, or
        // fewer at the end of the sheet. A row too short for this column gives an empty text,
        // which ColumnLine drops.
        for (int r = state.headerRow + 1; r < state.rows.size() && r <= state.headerRow + kColumnsSampleRows; ++r)
            samples << (c < state.rows[r].size() ? preview(state.rows[r][c]) : QString());
        auto *line = new ColumnLine(l10nOf(this), spec, c, preview(titles[c]), samples, state.mapping.fieldOf(c),
                                    [cubit](int column, std::optional<QString> field) { cubit->setField(column, field); });
        m_lines << line;
        layout->addWidget(line);
    }
    layout->addStretch(1);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
}
