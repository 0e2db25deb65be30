#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class ElidedLabel;
class QToolButton;

// The white bar at the top of every back-office page: an optional back arrow, the page's
// icon tile, title and subtitle, and its actions at the end; a tab bar may follow under it.
class DeskTopBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 56;

    struct Params
    {
        char16_t icon{};
        QString title{};
        std::optional<QString> subtitle{};
        QList<QWidget *> actions{};
        bool back = false;
        QWidget *bottom = nullptr;   // as a rule a tab bar
    };

    explicit DeskTopBar(Params params, QWidget *parent = nullptr);

    // Shown only when asked for and the page's navigator has a page to go back to.
    bool showsBack() const;
    QToolButton *backButton() const { return m_backButton; }
    QString title() const;
    void setTitle(const QString &title);
    void setSubtitle(const std::optional<QString> &subtitle);
    // None when the bar has no subtitle line.
    std::optional<QString> subtitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshBack();

    bool m_back;
    QToolButton *m_backButton;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
};
