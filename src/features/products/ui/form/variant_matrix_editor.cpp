/*
 * Lets the user name the colours and sizes of a product and type an opening quantity for each new
 * combination. The editor works straight on a VariantMatrix and a hash of typed texts that the
 * caller owns. Entries, chips and suggestions go through add() and remove(), which alter the
 * matrix and then call changed(): that has rebuild() replace the whole card, puts the focus back
 * and calls m_onChanged. Typing in a quantity cell takes a shorter path, writing to the hash and
 * the matrix without a redraw. A field pointer taken from the editor is therefore good only until
 * the next rebuild.
 */
#include "features/products/ui/form/variant_matrix_editor.h"

#include "core/l10n/arabic_check.h"
#include "core/theme/app_buttons.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/utils/fmt.h"
#include "core/widgets/context.h"
#include "core/widgets/field_row.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/script_name.h"
#include "core/widgets/section_card.h"
#include "features/products/data/variant_matrix.h"
#include "features/products/texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colour is set as a style sheet that ends in a semicolon, so more declarations can be
// appended to it, as grid() does for its stock cells.
QLabel *matrixTextLabel(const QString &text, qreal px, int weight, const QColor &color, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppText::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color)));
    label->setWordWrap(true);
    return label;
}

// Decodes the literals as UTF-8, which the Arabic ones need. Colour names pass through here as
// well as sizes.
QStringList sizesOf(std::initializer_list<const char *> values)
{
    QStringList list;
    for (const char *v : values)
        list.append(QString::fromUtf8(v));
    return list;
}

} // namespace

QList<VariantMatrixEditor::Suggestion> VariantMatrixEditor::suggestions(bool colours, bool arabic)
{
    // Each colour is a suggestion of its own, with the name as both its label and its single
    // value.
    if (colours) {
        const QStringList names = arabic ? sizesOf({"أسود", "أبيض", "كحلي", "رمادي", "أحمر", "بيج"})
                                         : sizesOf({"Black", "White", "Navy", "Grey", "Red", "Beige"});
        QList<Suggestion> list;
        for (const QString &name : names)
            list.append({name, {name}});
        return list;
    }
    const QString freeSize = arabic ? QString::fromUtf8("فري سايز") : QStringLiteral("Free size");
    // One label may stand for several values: S–XXL adds five sizes and the shoe range the seven
    // from 38 to 44, while the free size adds its own label.
    return {{QString::fromUtf8("S–XXL"), sizesOf({"S", "M", "L", "XL", "XXL"})},
            {arabic ? QString::fromUtf8("أحذية 38–44") : QString::fromUtf8("Shoes 38–44"),
             sizesOf({"38", "39", "40", "41", "42", "43", "44"})},
            {freeSize, {freeSize}}};
}

// toInt takes the whole text or nothing: " 12 " gives 12 once trimmed, while an empty text, "1.5",
// "12a" or a number too large for an int, such as 3000000000, gives 0.
int VariantMatrixEditor::quantityOf(const QString &text)
{
    bool ok = false;
    const int value = Fmt::latinDigits(text.trimmed()).toInt(&ok);
    return ok ? value : 0;
}

// Keeps pointers to the matrix and the typed texts without owning them, so both must outlive the
// editor. The first drawing calls rebuild() directly rather than changed(), so onChanged is not
// called during construction.
VariantMatrixEditor::VariantMatrixEditor(VariantMatrix &matrix, QHash<QString, QString> &cellTexts,
                                         std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_matrix(&matrix), m_cellTexts(&cellTexts), m_onChanged(std::move(onChanged))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void VariantMatrixEditor::changed()
{
    // Redrawn from the event loop: the chip or button that asked is still handling its click.
    QPointer<VariantMatrixEditor> self(this);
    // The focus has to be read before rebuild(), which hides the old entries and points
    // m_colourEntry and m_sizeEntry at new ones. Handing it on lets the user type several values
    // in a row, each ended with Return.
    const bool colourFocus = m_colourEntry && m_colourEntry->hasFocus();
    const bool sizeFocus = m_sizeEntry && m_sizeEntry->hasFocus();
    rebuild();
    if (colourFocus)
        m_colourEntry->setFocus();
    if (sizeFocus)
        m_sizeEntry->setFocus();
    // Told last, so the listener finds the matrix and the fields already in their new state.
    if (m_onChanged)
        m_onChanged();
}

void VariantMatrixEditor::add(bool colours, const QStringList &values)
{
    QStringList &list = colours ? m_matrix->colors : m_matrix->sizes;
    // Blank values and ones already in the list are skipped, and the order of entry is kept. With
    // S and M present, adding S, M, L, XL, XXL appends just the last three.
    for (const QString &value : values) {
        const QString v = value.trimmed();
        if (!v.isEmpty() && !list.contains(v))
            list.append(v);
    }
    // Runs even when nothing was appended, so a blank or repeated value still redraws the card and
    // calls m_onChanged.
    changed();
}

void VariantMatrixEditor::remove(bool colours, const QString &value)
{
    // The chip of a locked value has no remove button, so this check is for other callers of this
    // public method. It returns before changed(), leaving the card as it is and the listener
    // untold.
    if (m_matrix->locked(value))
        return;
    (colours ? m_matrix->colors : m_matrix->sizes).removeAll(value);
    changed();
}

QLineEdit *VariantMatrixEditor::cellField(const QString &color, const QString &size) const
{
    // m_cells is filled by grid() with the editable cells alone, so a key that is not there yields
    // a null pointer.
    return m_cells.value(VariantMatrix::keyOf(color, size));
}

void VariantMatrixEditor::rebuild()
{
    // These pointers belong to the card about to go. Clearing them here also covers an empty
    // matrix, for which grid() is not called and nothing would replace them.
    m_cells.clear();
    if (m_content) {
        layout()->removeWidget(m_content);
        // Hidden at once so that the old and new cards are never seen together, but deleted later,
        // because the signal that led here may come from a widget inside the old card.
        m_content->hide();
        m_content->deleteLater();
    }
    const ProductsTexts texts(l10nOf(this));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(matrixTextLabel(texts.matrixHint(), 13, 400, AppColors::muted));
    column->addWidget(new FieldRow({axis(true), axis(false)}));
    if (!m_matrix->isEmpty()) {
        column->addWidget(matrixTextLabel(texts.matrixEach(), 14, 700, AppColors::text));
        column->addWidget(grid());
    }
    m_content = new SectionCard(texts.matrixTitle(), body);
    layout()->addWidget(m_content);
}

// Builds one axis from the current matrix: the entry row, then the chips or a note that there are
// none, then the suggestions that still have something to add. It also stores the new entry in the
// member that entry() and changed() read.
QWidget *VariantMatrixEditor::axis(bool colours)
{
    const ProductsTexts texts(l10nOf(this));
    const QStringList &values = colours ? m_matrix->colors : m_matrix->sizes;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(matrixTextLabel(colours ? texts.matrixColours() : texts.matrixSizes(), 13, 600, AppColors::slate));

    auto *entryRow = new QHBoxLayout;
    entryRow->setSpacing(6);
    auto *entry = new QLineEdit;
    ScriptName::set(entry, colours ? QStringLiteral("colourEntry") : QStringLiteral("sizeEntry"));
    entry->setPlaceholderText(colours ? texts.matrixColourHint() : texts.matrixSizeHint());
    entry->setMinimumHeight(40);
    auto *plus = new QToolButton;
    AppButtons::icon(plus);
    plus->setIcon(AppIcons::icon(AppIcons::addCircle, AppColors::brand));
    plus->setIconSize({26, 26});
    // The text is taken before the entry is cleared, and add() comes last because it replaces this
    // very entry. Here add() runs while the entry or the button is still emitting its signal,
    // which works because rebuild() puts off the deletion.
    const auto submit = [this, entry, colours] {
        const QString text = entry->text();
        entry->clear();
        add(colours, {text});
    };
    connect(entry, &QLineEdit::returnPressed, this, submit);
    connect(plus, &QToolButton::clicked, this, submit);
    entryRow->addWidget(entry, 1);
    entryRow->addWidget(plus);
    column->addLayout(entryRow);
    (colours ? m_colourEntry : m_sizeEntry) = entry;

    if (values.isEmpty()) {
        column->addWidget(matrixTextLabel(texts.matrixNothing(), 12.5, 400, AppColors::muted));
    } else {
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 6, 6);
        for (const QString &value : values) {
            auto *chip = new QWidget;
            chip->setObjectName(QStringLiteral("chip"));
            // Has the plain widget paint the background its style sheet describes. The #chip
            // selector keeps that background off the label and button inside.
            chip->setAttribute(Qt::WA_StyledBackground);
            chip->setStyleSheet(QStringLiteral("#chip { background: %1; border-radius: 14px; }").arg(AppColors::css(AppColors::brand)));
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(12, 4, 6, 4);
            row->setSpacing(4);
            row->addWidget(matrixTextLabel(value, 13, 700, AppColors::white));
            if (m_matrix->locked(value)) {
                auto *lock = new QLabel;
                lock->setObjectName(QStringLiteral("locked"));
                lock->setPixmap(AppIcons::pixmap(AppIcons::lock, 14, AppColors::white));
                row->addWidget(lock);
            } else {
                auto *x = new QToolButton;
                x->setObjectName(QStringLiteral("remove"));
                // The button shows just an icon, so the value serves as its name for assistive
                // tools.
                x->setAccessibleName(value);
                x->setAutoRaise(true);
                x->setIcon(AppIcons::icon(AppIcons::close, AppColors::white));
                x->setIconSize({14, 14});
                x->setCursor(Qt::PointingHandCursor);
                x->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
                // The value is captured by copy, since the loop variable refers into the very list
                // that remove() alters. The timer lets the click finish first, and with the editor
                // as its context it does not fire once the editor is gone.
                connect(x, &QToolButton::clicked, this, [this, colours, value] {
                    QTimer::singleShot(0, this, [this, colours, value] { remove(colours, value); });
                });
                row->addWidget(x);
            }
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    QList<Suggestion> offered;
    for (const Suggestion &s : suggestions(colours, ArabicCheck::isArabic(l10nOf(this)))) {
        // A suggestion stays while at least one of its values is missing: with S and M chosen,
        // S–XXL is still offered, and it goes once all five are there. The comparison is by exact
        // text, so "Black" does not hide the Arabic suggestion for the same colour.
        for (const QString &v : s.values) {
            if (!values.contains(v)) {
                offered.append(s);
                break;
            }
        }
    }
    if (!offered.isEmpty()) {
        auto *line = new QWidget;
        auto *flow = new FlowLayout(line, 4, 4);
        flow->addWidget(matrixTextLabel(texts.matrixSuggestions(), 12.5, 500, AppColors::muted));
        for (const Suggestion &s : offered) {
            auto *button = new QPushButton(AppIcons::icon(AppIcons::add, AppColors::brand), s.label);
            button->setObjectName(QStringLiteral("suggestion"));
            AppButtons::ghost(button);
            button->setFont(AppText::font(12.5, 600));
            const QStringList adds = s.values;
            connect(button, &QPushButton::clicked, this, [this, colours, adds] {
                QTimer::singleShot(0, this, [this, colours, adds] { add(colours, adds); });
            });
            flow->addWidget(button);
        }
        column->addWidget(line);
    }
    return box;
}

// Lays out one row per colour and one column per size, with the colour names in column 0. Each
// cell shows either the stock of an existing variant or a field for a new one.
QWidget *VariantMatrixEditor::grid()
{
    const ProductsTexts texts(l10nOf(this));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The table keeps its own width and scrolls sideways when the card is narrower: five sizes
    // need 100 + 5 × 78 = 490 pixels.
    scroll->setWidgetResizable(false);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *table = new QWidget;
    auto *cells = new QGridLayout(table);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(0);
    cells->setVerticalSpacing(6);
    const QStringList cols = m_matrix->cols();
    const QStringList rows = m_matrix->rows();
    cells->setColumnMinimumWidth(0, kFirstColumn);
    // First grid row used for the colours. It becomes 1 when there are sizes to head the columns,
    // so the third colour then lands in grid row 3, otherwise in row 2.
    int top = 0;
    if (!m_matrix->sizes.isEmpty()) {
        for (int c = 0; c < cols.size(); ++c) {
            QLabel *head = matrixTextLabel(cols.at(c), 13, 700, AppColors::text);
            head->setAlignment(Qt::AlignCenter);
            head->setFixedWidth(kColumn);
            cells->addWidget(head, 0, c + 1);
        }
        top = 1;
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QString color = rows.at(r);
        // A row without a colour is captioned with the word for quantity instead.
        QLabel *name = matrixTextLabel(color.isEmpty() ? texts.matrixQuantity() : color, 13, 700, AppColors::text);
        name->setFixedWidth(kFirstColumn);
        cells->addWidget(name, top + r, 0);
        for (int c = 0; c < cols.size(); ++c) {
            const QString size = cols.at(c);
            const QString key = VariantMatrix::keyOf(color, size);
            auto *holder = new QWidget;
            holder->setFixedWidth(kColumn);
            auto *pad = new QHBoxLayout(holder);
            pad->setContentsMargins(4, 0, 4, 0);
            // Existing variants get a label rather than a field, so their stock cannot be edited
            // here and cellField() finds nothing for them.
            if (m_matrix->hasExisting(key)) {
                QLabel *stock = matrixTextLabel(Fmt::qty(m_matrix->existingAt(key).totalStock()), 13, 600, AppColors::slate);
                stock->setObjectName(QStringLiteral("stockCell"));
                stock->setAlignment(Qt::AlignCenter);
                stock->setFixedHeight(36);
                stock->setToolTip(texts.matrixInStock());
                stock->setStyleSheet(stock->styleSheet()
                                     + QStringLiteral("background: %1; border-radius: 8px;").arg(AppColors::css(AppColors::line)));
                pad->addWidget(stock);
            } else {
                // Filled from the typed texts, not from the matrix, so a redraw brings back
                // exactly what the user wrote, even if it was no number.
                auto *field = new QLineEdit(m_cellTexts->value(key));
                ScriptName::set(field, QStringLiteral("cell:") + key);
                field->setAlignment(Qt::AlignCenter);
                field->setPlaceholderText(QStringLiteral("0"));
                field->setLayoutDirection(Qt::LeftToRight);
                field->setFixedHeight(36);
                // textEdited fires for the user's typing but not for setText(), so text set from
                // code reaches neither the hash nor the matrix. Typing "abc" keeps "abc" in the
                // hash and puts 0 in the matrix. There is no rebuild, which would replace the
                // field under the cursor.
                connect(field, &QLineEdit::textEdited, this, [this, color, size, key](const QString &text) {
                    m_cellTexts->insert(key, text);
                    m_matrix->setQty(color, size, quantityOf(text));
                    if (m_onChanged)
                        m_onChanged();
                });
                m_cells.insert(key, field);
                pad->addWidget(field);
            }
            cells->addWidget(holder, top + r, c + 1);
        }
    }
    // The scroll area does not resize its widget, so the table must take its full size itself,
    // once all cells are in.
    table->adjustSize();
    scroll->setWidget(table);
    // With the vertical bar switched off, the area must be as tall as the whole table. The extra
    // 16 pixels leave room for the horizontal bar.
    scroll->setFixedHeight(table->sizeHint().height() + 16);
    return scroll;
}
