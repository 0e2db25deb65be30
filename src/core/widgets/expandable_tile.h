#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class ElidedLabel;
class QLabel;

// A row that opens in place: a leading view, a title and subtitle, an optional trailing view
// and a chevron; a click, Enter or Space shows the body under it and hides it again. The
// body is built by the caller and kept, so selectable text keeps its selection.
class ExpandableTile final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QWidget *leading = nullptr;
        QString title{};
        bool boldTitle = false;
        QString subtitle{};
        std::optional<QColor> subtitleColor{};
        QWidget *trailing = nullptr;
        QWidget *body = nullptr;            // none: the tile does not open
    };

    explicit ExpandableTile(Params params, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!m_expanded); }

    QWidget *header() const { return m_header; }
    QString title() const;
    QString subtitle() const;
    QWidget *body() const { return m_body; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_header;
    QLabel *m_title;
    ElidedLabel *m_subtitle;
    QLabel *m_chevron = nullptr;
    QWidget *m_body;
    bool m_expanded = false;
};
