#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class DeskTopBar;

// The frame of a form page: the desk top bar with a back arrow, the body filling the rest,
// and an optional white strip at the foot holding the page's main button. With a maximum
// width the body and the foot are centred and kept within it.
class PageScaffold final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString title{};
        QWidget *body = nullptr;
        std::optional<char16_t> icon{};       // default: the article icon
        QList<QWidget *> actions{};
        QWidget *floatingButton = nullptr;
        QWidget *bottomBar = nullptr;         // as a rule an AsyncButton
        std::optional<int> maxWidth{};
        // The body spans the page whatever `maxWidth`: a body that builds its own scrolling
        // area later keeps its column within the width itself (column()), so its bar stands at
        // the page's edge.
        bool bodySpans = false;
    };

    explicit PageScaffold(Params params, QWidget *parent = nullptr);

    // `content` centred and kept within `maxWidth`, in a holder to put in a scrolling area.
    static QWidget *column(QWidget *content, int maxWidth);

    DeskTopBar *topBar() const { return m_topBar; }
    QWidget *body() const { return m_body; }
    QWidget *bottomStrip() const { return m_bottomStrip; }
    QWidget *floatingButton() const { return m_floating; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloatingButton();

    DeskTopBar *m_topBar;
    QWidget *m_body;
    QWidget *m_bottomStrip = nullptr;
    QWidget *m_floating;
};
