/*
 * Lets the user pick an image file, sends it as a contact's photo, and paints the round avatar
 * that shows it. Picking only reads the file into memory; the upload is a separate call that needs
 * the contact's id. The avatar holds an initial, a stored address and possibly a picture in hand,
 * and decides what to draw afresh at each paint: the picture in hand, then the shared thumbnail
 * cache, then the initial. When the cache reports an arrived address, the avatar repaints and asks
 * the cache again.
 */
#include "features/contacts/ui/contact_avatar.h"

#include "core/network/api_client.h"
#include "core/platform/file_selector.h"
#include "core/services/app_services.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/utils/initials.h"
#include "core/widgets/app_scope.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "features/contacts/data/contact_rules.h"
#include "features/contacts/texts.h"
#include "features/products/ui/product_thumb.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

QCoro::Task<std::optional<PickedPhoto>> pickPhoto(QWidget *context)
{
    // The widget can be destroyed while the file dialog is open, so after the wait it is reached
    // only through this guarded pointer.
    QPointer<QWidget> alive(context);
    AppScope *scope = scopeOf(context);
    if (!scope || !scope->services()->files)
        co_return std::nullopt;
    const ContactsTexts texts(l10nOf(context));
    std::shared_ptr<FileSelector> files = scope->services()->files;
    FileSelector::Request request{texts.images(),
                                  {{texts.images(),
                                    {QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.jpeg"),
                                     QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.webp")}}}};
    QCoro::Task<std::optional<QString>> asking = files->openFile(std::move(request));
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    // Checked before reading: a huge file is never loaded whole.
    if (file.size() > ContactRules::kMaxPhotoBytes) {
        // A file of exactly 2,097,152 bytes still passes; one byte more ends here.
        if (!Layers::isClosed(alive))
            toast(alive, texts.photoTooLarge(), {}, true);
        co_return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return std::nullopt;
    co_return PickedPhoto{bytes, QFileInfo(*path).fileName()};
}

QCoro::Task<json::object> uploadContactPhoto(ApiClient &client, qint64 id, PickedPhoto photo)
{
    QCoro::Task<json::object> sending =
        client.multipart(ContactPaths::photo(id), {}, ApiFilePart{QStringLiteral("photo"), photo.bytes, photo.name});
    const json::object reply = co_await std::move(sending);
    // A reply without an object under "data" gives an empty object, not an error.
    const json::value *data = Json::find(reply, "data");
    co_return data && data->is_object() ? data->get_object() : json::object();
}

ContactAvatar::ContactAvatar(const json::object &contact, qreal radius, QWidget *parent)
    : QWidget(parent), m_radius(radius)
{
    setObjectName(QStringLiteral("contactAvatar"));
    const int side = int(std::ceil(2 * radius));
    setFixedSize(side, side);
    setContact(contact);
    // The cache is shared, so arrivals for other avatars come here too. The address is worked out
    // at that moment because setContact may have changed it since the request.
    connect(&ProductThumbs::shared(), &ProductThumbs::arrived, this, [this](const QString &url) {
        if (url == photoAddress())
            update();
    });
}

void ContactAvatar::setContact(const json::object &contact)
{
    m_initial = Initials::of(Json::text(contact, "name"));
    m_photoUrl = ContactRules::fieldText(contact, "photo_url");
    update();
}

// The picture outranks the contact's own photo until a null image is set; setContact does not
// clear it.
void ContactAvatar::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

QString ContactAvatar::photoAddress() const
{
    if (m_photoUrl.isEmpty())
        return {};
    // Looked up on each call, since an avatar can be built before it has a parent, as the contact
    // form does. Without a scope or an API client the stored address is used unchanged.
    const AppScope *scope = scopeOf(this);
    if (!scope || !scope->services() || !scope->services()->api)
        return m_photoUrl;
    return ContactRules::reachable(m_photoUrl, scope->services()->api->baseUrl());
}

// The cache is asked for a side in device pixels: radius 32 at a ratio of 1.5 requests 96.
const QImage *ContactAvatar::photo() const
{
    if (!m_picture.isNull())
        return &m_picture;
    const QString address = photoAddress();
    if (address.isEmpty())
        return nullptr;
    // The shared cache fetches through the capped, token-free fetcher and refuses anything
    // that is not http(s): a "file:" address simply never arrives and the initial stays.
    return ProductThumbs::shared().picture(address, int(std::ceil(2 * m_radius * devicePixelRatioF())));
}

bool ContactAvatar::showsPhoto() const
{
    const QImage *image = photo();
    return image && !image->isNull();
}

QSize ContactAvatar::sizeHint() const
{
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

void ContactAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, 2 * m_radius, 2 * m_radius);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, AppColors::tealTint);
    if (const QImage *image = photo(); image && !image->isNull()) {
        painter.setClipPath(clip);
        // Cover the circle: the shorter side fills it, the longer one is cut evenly.
        const QSizeF size = QSizeF(image->size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // A 400x200 image in a circle 64 wide is scaled to 128x64 and drawn from x = 32 - 64 =
        // -32, so the clip cuts 32 from each side.
        const QRectF target(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2,
                            size.width(), size.height());
        painter.drawImage(target, *image);
        return;
    }
    painter.setPen(AppColors::brand);
    painter.setFont(AppText::font(0.8 * m_radius, 700));
    painter.drawText(circle, Qt::AlignCenter, m_initial);
}
