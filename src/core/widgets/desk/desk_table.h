#pragma once

#include "core/widgets/surface_card.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QScrollBar;
class StateSwitcher;
class Tween;

// One column of a desk table over rows of type T: the header label, the view of a row's cell,
// its share of the width, where its cells sit (the start unless `end`; `center` wins), and the
// least width its cells need whole (a status chip), beside its header's widest word.
template<typename T>
struct DeskColumn
{
    QString label{};
    std::function<QWidget *(const T &)> cell{};
    int flex = 1;
    bool end = false;
    bool center = false;
    int minWidth = 0;
};

// The desk table without its row type: header, lazily built rows, the choice between the
// loading placeholder, the empty view and the rows, and the keyboard. The table never keeps
// a selection of its own: it asks which row is selected and reports every tap and keyboard
// move, and the screen decides. DeskTable<T> below is what screens use.
class DeskTableView : public SurfaceCard
{
    Q_OBJECT
public:
    static constexpr int headerHeight = 40;
    static constexpr int rowHeight = 44;
    // A row and the divider under it: keyboard scrolling counts rows at this pitch.
    static constexpr int rowPitch = 45;
    static constexpr int scrollMs = 120;
    static constexpr int shadowMs = 120;
    static constexpr int selectMs = 160;

    struct Column
    {
        QString label{};
        int flex = 1;
        bool end = false;
        bool center = false;
        int minWidth = 0;

        Qt::Alignment alignment() const;
    };

    explicit DeskTableView(QList<Column> columns, QWidget *parent = nullptr);
    ~DeskTableView() override;

    // The view under the rows (the pagination bar), the view instead of the rows when there
    // are none, and the view instead of everything while it is set (the loading skeleton). The
    // table takes each; setting another deletes the one before, none removes it.
    void setFooter(QWidget *footer);
    void setEmpty(QWidget *empty);
    void setPlaceholder(QWidget *placeholder);
    QWidget *footer() const { return m_footer; }
    QWidget *emptyView() const { return m_empty; }
    QWidget *placeholder() const { return m_placeholder; }

    int rowCount() const { return m_rowCount; }
    // The first row the screen calls selected; -1 when none is.
    int selectedIndex() const;
    // Reads the selection again, after the screen changed its chosen item.
    void refreshSelection();
    // Reports row `index` (kept within the rows) as chosen and scrolls it into view.
    void moveTo(int index);

    // "loading", "empty" or "rows".
    QString contentKey() const;
    StateSwitcher *switcher() const { return m_switcher; }
    QScrollBar *scrollBar() const;
    int scrollOffset() const;
    int viewportHeight() const;
    bool isScrolled() const { return m_scrolled; }
    // How strongly the header casts its shadow (0 to 1).
    qreal headerShadow() const;
    // The row's view when it has been built; rows are built as they scroll into view.
    QWidget *rowWidget(int index) const;
    int builtRows() const;
    QWidget *header() const { return m_header; }

protected:
    virtual QWidget *buildCell(int row, int column) = 0;
    virtual bool isSelectedAt(int row) const = 0;
    virtual void tapAt(int row) = 0;
    virtual bool hasEscape() const = 0;
    virtual void escape() = 0;

    // The rows were replaced: `count` new ones, none built yet.
    void resetRows(int count);

    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Canvas;
    class Row;
    class Rows;
    class HeaderShadow;

    void tapRow(int index);
    void updateContent();
    void scrollToRow(int index);
    void setScrolled(bool scrolled);

    QList<Column> m_columns;
    // The least width of each column: the widest word of its header, so no header is cut
    // inside a word.
    QList<int> m_columnRooms;
    QWidget *m_header;
    HeaderShadow *m_shadow;
    StateSwitcher *m_switcher;
    Rows *m_rows;
    QWidget *m_footerSlot;
    QPointer<QWidget> m_footer;
    QPointer<QWidget> m_empty;
    QPointer<QWidget> m_placeholder;
    int m_rowCount = 0;
    bool m_scrolled = false;
    Tween *m_scroll;
    Tween *m_shadowTween;
};

// A desk table over rows of type T.
template<typename T>
class DeskTable : public DeskTableView
{
public:
    struct Params
    {
        QList<DeskColumn<T>> columns{};
        QList<T> rows{};
        std::function<void(const T &)> onTap{};
        std::function<bool(const T &)> isSelected{}; // none: no row counts as selected
        QWidget *footer = nullptr;
        QWidget *empty = nullptr;
        QWidget *placeholder = nullptr;
        std::function<void()> onEscape{};            // none: Escape goes on to the screen
    };

    explicit DeskTable(Params params, QWidget *parent = nullptr)
        : DeskTableView(layoutOf(params.columns), parent), m_columns(std::move(params.columns)),
          m_rows(std::move(params.rows)), m_onTap(std::move(params.onTap)),
          m_isSelected(std::move(params.isSelected)), m_onEscape(std::move(params.onEscape))
    {
        setFooter(params.footer);
        setEmpty(params.empty);
        setPlaceholder(params.placeholder);
        resetRows(int(m_rows.size()));
    }

    const QList<T> &rows() const { return m_rows; }
    void setRows(QList<T> rows)
    {
        m_rows = std::move(rows);
        resetRows(int(m_rows.size()));
    }
    void setIsSelected(std::function<bool(const T &)> isSelected)
    {
        m_isSelected = std::move(isSelected);
        refreshSelection();
    }
    void setOnTap(std::function<void(const T &)> onTap) { m_onTap = std::move(onTap); }
    void setOnEscape(std::function<void()> onEscape) { m_onEscape = std::move(onEscape); }

protected:
    QWidget *buildCell(int row, int column) override
    {
        const DeskColumn<T> &c = m_columns.at(column);
        return c.cell ? c.cell(m_rows.at(row)) : nullptr;
    }
    bool isSelectedAt(int row) const override { return m_isSelected && m_isSelected(m_rows.at(row)); }
    void tapAt(int row) override
    {
        // A copy: the screen may replace the rows while it handles the tap.
        const T item = m_rows.at(row);
        if (m_onTap)
            m_onTap(item);
    }
    bool hasEscape() const override { return bool(m_onEscape); }
    void escape() override
    {
        const auto onEscape = m_onEscape;
        onEscape();
    }

private:
    static QList<Column> layoutOf(const QList<DeskColumn<T>> &columns)
    {
        QList<Column> out;
        for (const DeskColumn<T> &c : columns)
            out.append({c.label, c.flex, c.end, c.center, c.minWidth});
        return out;
    }

    QList<DeskColumn<T>> m_columns;
    QList<T> m_rows;
    std::function<void(const T &)> m_onTap;
    std::function<bool(const T &)> m_isSelected;
    std::function<void()> m_onEscape;
};

namespace DeskCell {
// A cell's text: one line cut with an ellipsis, in the table's cell style.
QWidget *text(const QString &text);
} // namespace DeskCell
