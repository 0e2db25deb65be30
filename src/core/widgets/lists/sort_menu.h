#pragma once

#include "core/utils/json.h"
#include "core/widgets/lists/filter_host.h"

#include <QList>
#include <QString>
#include <QToolButton>

#include <optional>

// One order a list can be sorted in: the "sort" value sent, its label, and the direction it
// takes when picked fresh.
struct SortOption
{
    QString sort;
    QString label;
    bool ascending = true;
};

namespace SortFilter {
inline constexpr std::string_view sortKey = "sort";
inline constexpr std::string_view dirKey = "dir";
inline constexpr std::string_view asc = "asc";
inline constexpr std::string_view desc = "desc";

struct Current
{
    int index = 0;
    bool ascending = true;
};

// The option and direction the filters stand for. Until the user picks, no "sort" is sent
// and the first option is named with its own direction.
Current current(const json::object &filters, const QList<SortOption> &options);
// The filters to set when option `index` is picked: the current option flips its
// direction, any other starts in its own.
json::object pick(const json::object &filters, const QList<SortOption> &options, int index);
} // namespace SortFilter

// The "Sort by: …" button and its menu of options. Rebuilds only when "sort" or "dir" change.
class SortMenu final : public QToolButton
{
    Q_OBJECT
public:
    SortMenu(FilterHost host, QList<SortOption> options, QWidget *parent = nullptr);

    const QList<SortOption> &options() const { return m_options; }
    SortFilter::Current current() const;
    // As picking option `index` in the menu does.
    void pick(int index);
    int rebuilds() const { return m_rebuilds; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    FilterHost m_host;
    QList<SortOption> m_options;
    std::optional<json::object> m_shown; // the "sort" and "dir" the button shows
    int m_rebuilds = 0;
};
