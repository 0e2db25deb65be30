#pragma once

#include "core/widgets/built_when_shown.h"
#include "core/widgets/desk/desk_top_bar.h"

#include <QList>
#include <QMargins>

#include <optional>

class DeskTileGroup;

// A hub screen: the desk top bar over titled groups of link tiles, each opening a route.
// Built at once, and again on a language change; what it shows is asked of `hubContent`
// on every build, so a subclass hands over only the tiles its user may open.
class DeskHubPage : public BuiltWhenShown
{
    Q_OBJECT
public:
    struct Link
    {
        char16_t icon{};
        QString title{};
        std::optional<QString> help{};
        QString path{};
    };

    struct Group
    {
        QString title{};
        QList<Link> links{};
    };

    struct Content
    {
        DeskTopBar::Params bar{};
        QList<Group> groups{};
        // Around the tiles, inside the scrolling area.
        QMargins margins{20, 20, 20, 20};
    };

    DeskTopBar *topBar() const { return m_topBar; }
    QList<DeskTileGroup *> groups() const;

protected:
    explicit DeskHubPage(QWidget *parent = nullptr);

    virtual Content hubContent() = 0;

private:
    void build() final;

    DeskTopBar *m_topBar = nullptr;
};
