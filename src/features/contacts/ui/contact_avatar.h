#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class ApiClient;

// A photo chosen on this computer and not yet sent.
struct PickedPhoto
{
    QByteArray bytes;
    QString name;
};

// Asks for one image file; none when cancelled, unreadable or over the size the service takes
// (the user is told why).
QCoro::Task<std::optional<PickedPhoto>> pickPhoto(QWidget *context);

// Sends the photo of contact `id`; the contact as the service now holds it.
QCoro::Task<json::object> uploadContactPhoto(ApiClient &client, qint64 id, PickedPhoto photo);

// A round picture of one contact: its photo when there is one that loads, else its initial
// on pale teal. Photos come only over http(s), capped in size and without the session's token.
class ContactAvatar final : public QWidget
{
    Q_OBJECT
public:
    ContactAvatar(const json::object &contact, qreal radius, QWidget *parent = nullptr);

    // A picture already in hand (a photo just picked) instead of the contact's own.
    void setPicture(const QImage &picture);
    void setContact(const json::object &contact);

    qreal radius() const { return m_radius; }
    const QString &initial() const { return m_initial; }
    // The address the photo is loaded from; empty when the contact has none.
    QString photoAddress() const;
    // True once a photo is drawn instead of the initial.
    bool showsPhoto() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage *photo() const;

    qreal m_radius;
    QString m_initial;
    QString m_photoUrl;
    QImage m_picture;
};
