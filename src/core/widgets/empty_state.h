#pragma once

#include <QScrollArea>

#include <optional>

class QLabel;

// What a list shows when it has nothing: an icon tile, a title ("Nothing here yet" unless
// given), an optional message and an optional button, centred, at most 360 px wide, and
// scrollable when the room is too short.
class EmptyState : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 360;

    struct Params
    {
        char16_t icon{};
        std::optional<QString> title{};
        std::optional<QString> message{};
        QWidget *action = nullptr;
    };

    explicit EmptyState(Params params, QWidget *parent = nullptr);

    QString title() const;
    // A new title in place, for a view kept while the language changes.
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    // Empty when there is no message.
    QString message() const;
    char16_t icon() const { return m_icon; }
    QWidget *action() const { return m_action; }

protected:
    void changeEvent(QEvent *event) override;
    QLabel *titleLabel() const { return m_title; }
    // None when built without a message.
    QLabel *messageLabel() const { return m_message; }

private:
    char16_t m_icon;
    bool m_defaultTitle;
    QLabel *m_title;
    QLabel *m_message = nullptr;
    QWidget *m_action;
};
