#pragma once

#include "core/network/unsure_write.h"
#include "core/utils/json.h"
#include "features/contacts/ui/contact_avatar.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class ApiClient;
class AppLocalizations;
class AppField;
class AsyncButton;
class OverlayRoute;
class QLabel;
class QPushButton;
class SegmentedChoice;

// The sheet that adds or edits a customer or supplier; completes with the saved contact, or
// none when dismissed.
QCoro::Task<std::optional<json::object>> showContactForm(QWidget *context, std::optional<json::object> contact = std::nullopt,
                                                         QString type = QStringLiteral("customer"));

class ContactForm final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    ContactForm(ApiClient &client, std::optional<json::object> contact, QString type, OverlayRoute *route,
                const QWidget *language);

    // The sheet's full width; a narrower window still squeezes it.
    QSize sizeHint() const override;

    AppField *field(const QString &key) const { return m_fields.value(key); }
    SegmentedChoice *typeChoice() const { return m_type; }
    ContactAvatar *avatar() const { return m_avatar; }
    QPushButton *photoButton() const { return m_photoButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    AsyncButton *saveButton() const { return m_save; }
    QLabel *title() const { return m_title; }
    const std::optional<PickedPhoto> &picked() const { return m_picked; }
    bool removesPhoto() const { return m_removePhoto; }
    // The contact a Save of this sheet already created; from then on Save updates it.
    std::optional<qint64> createdId() const { return m_createdId; }

    QCoro::Task<> choosePhoto();
    void removePhoto();
    QCoro::Task<> save();

private:
    bool isNew() const { return !m_contact && !m_createdId; }
    bool hasPhoto() const;
    void refreshTitle();
    void refreshPhotoRow();
    // A new contact's post, or an edit's put; a new contact whose answer was lost is looked up
    // before it may go again.
    QCoro::Task<UnsureWrite::Result> send(json::object body);
    QCoro::Task<UnsureWrite::Result> create(json::object body);
    static QCoro::Task<UnsureWrite::Result> update(ApiClient &client, QString path, json::object body);

    ApiClient &m_client;
    std::optional<json::object> m_contact;
    QPointer<OverlayRoute> m_route;
    // The opener's catalogue, taken when built: the opener may go while the sheet is up.
    const AppLocalizations *m_l10n;
    QString m_selectedType;
    QHash<QString, AppField *> m_fields;
    QList<std::pair<QString, AppField *>> m_ordered;
    SegmentedChoice *m_type = nullptr;
    QLabel *m_title = nullptr;
    ContactAvatar *m_avatar = nullptr;
    QPushButton *m_photoButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    AsyncButton *m_save = nullptr;
    std::optional<PickedPhoto> m_picked;
    bool m_removePhoto = false;
    std::optional<qint64> m_createdId;
};
