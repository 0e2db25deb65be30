#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

// A screen whose own work is still to come: it names its screen, the location it was opened
// with and what the router handed it, and does nothing else.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
public:
    using Given = QList<std::pair<QString, QString>>;

    PlaceholderPage(QString screen, QString location, Given given = {}, QWidget *parent = nullptr);

    const QString &screen() const { return m_screen; }
    const QString &location() const { return m_location; }
    const Given &given() const { return m_given; }
    // The given value of a name, none when it was not given.
    std::optional<QString> value(const QString &name) const;

    // How a value that is absent reads on the page.
    static QString none();

private:
    QString m_screen;
    QString m_location;
    Given m_given;
};
