#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class ElidedLabel;
class QScrollArea;

// One titled block of a detail panel: label and value lines in the order they were added.
// Adding a label again replaces its value where it stands.
class DetailSection
{
public:
    using Row = QPair<QString, QString>;

    explicit DetailSection(QString title, std::initializer_list<Row> rows = {});

    void add(const QString &label, const QString &value);
    // A line of its own even when another has the same label (two alike lines of a bill).
    void append(const QString &label, const QString &value);

    const QString &title() const { return m_title; }
    const QList<Row> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    QString m_title;
    QList<Row> m_rows;
};

// The side panel of a desk page showing the chosen row: a head with the title and a close
// button, a scrolling body (an optional header view, then every non-empty section), and the
// action buttons at the foot.
class DetailPanel final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString title{};
        std::function<void()> onClose{};
        QWidget *header = nullptr;
        QList<DetailSection> sections{};
        QList<QWidget *> actions{};
    };

    explicit DetailPanel(Params params, QWidget *parent = nullptr);

    // The titles of the sections shown, in order.
    QStringList shownSections() const { return m_shown; }
    QWidget *footer() const { return m_footer; }
    QWidget *closeButton() const { return m_close; }

private:
    QStringList m_shown;
    QWidget *m_footer = nullptr;
    QWidget *m_close;
};
