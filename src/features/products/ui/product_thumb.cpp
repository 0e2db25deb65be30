/*
 * Supplies product pictures to lists and draws them as small rounded squares. Painting drives it:
 * a paint asks picture() for an image, and a miss starts a download and leaves the icon in place.
 * When the bytes arrive they are stored raw and arrived() is emitted; the repaint that follows
 * decodes them at the size asked for and caches the result. Raw bytes, pending downloads and
 * failures are kept per address, decoded images per address and size.
 */
#include "features/products/ui/product_thumb.h"

#include "core/network/remote_fetch.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "features/products/data/product.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <cmath>

namespace {

const QColor kGround = AppColors::argb(0xFFF2F5F7);
const QColor kIcon = AppColors::argb(0xFF64748B);
constexpr qreal kRadius = 8;

// The size comes first, as in "88|" followed by the address, so one picture can be cached at
// several sizes without the keys clashing.
QString keyOf(const QString &url, int px)
{
    return QString::number(px) + u'|' + url;
}

// Cover-fits the picture into a square of `px`, decoding no more pixels than that needs.
QImage decodeSquare(const QByteArray &bytes, int px)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // The larger ratio makes the shorter side fill the square. For a 1200 by 800 picture and
        // px = 88 the ratios are 0.073 and 0.11, so it is decoded at 132 by 88, and the crop below
        // then takes 22 pixels off the left and right. Smaller pictures are read as they are and
        // enlarged afterwards.
        const qreal scale = qMax(qreal(px) / full.width(), qreal(px) / full.height());
        if (scale < 1)
            reader.setScaledSize((QSizeF(full) * scale).toSize().expandedTo(QSize(px, px)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((image.width() - px) / 2, (image.height() - px) / 2, px, px);
    return image.copy(crop);
}

} // namespace

ProductThumbs::ProductThumbs(RemoteFetch *fetch, QObject *parent)
    : QObject(parent), m_fetch(fetch ? fetch : new RemoteFetch(nullptr, this)), m_images(kCapacity)
{
}

ProductThumbs &ProductThumbs::shared()
{
    // The instance belongs to the application object and is destroyed with it. The QPointer then
    // turns null, so a later call makes a new one instead of using a dangling pointer.
    static QPointer<ProductThumbs> instance;
    if (!instance)
        instance = new ProductThumbs(nullptr, QCoreApplication::instance());
    return *instance;
}

// The image returned belongs to the cache, and a later insert may evict it, so draw it at once and
// do not keep the pointer.
const QImage *ProductThumbs::picture(const QString &url, int px)
{
    if (url.isEmpty() || m_failed.contains(url))
        return nullptr;
    const QString key = keyOf(url, px);
    if (const QImage *image = m_images.object(key))
        return image;
    const auto raw = m_raw.constFind(url);
    if (raw != m_raw.cend()) {
        QImage decoded = decodeSquare(raw.value(), px);
        if (decoded.isNull()) {
            // Bytes that cannot be decoded mark the address as failed, which stops later paints
            // from trying again.
            m_failed.insert(url);
            m_raw.remove(url);
            return nullptr;
        }
        // The cache takes ownership. Each image has the default cost of 1, so the capacity counts
        // images, not bytes.
        m_images.insert(key, new QImage(std::move(decoded)));
        return m_images.object(key);
    }
    start(url);
    return nullptr;
}

void ProductThumbs::start(const QString &url)
{
    // A row may be painted many times during one download; this keeps it to a single request.
    if (m_pending.contains(url))
        return;
    m_pending.insert(url);
    ++m_fetches;
    // The lambda captures nothing and gets its values as parameters, because those are kept in the
    // coroutine's frame while the lambda object itself is gone after this statement.
    [](QPointer<ProductThumbs> self, RemoteFetch *fetch, QString url) -> QCoro::Task<> {
        QByteArray body;
        bool ok = false;
        try {
            body = co_await fetch->get(QUrl(url), std::chrono::milliseconds(kTimeoutMs), kMaxBytes);
            ok = true;
        } catch (...) {
            // A picture that cannot be had shows the icon; the list works without it.
        }
        if (!self)
            co_return;
        self->m_pending.remove(url);
        if (ok && !body.isEmpty()) {
            // Raw bytes of the few pictures on screen are small; they are decoded per size on
            // the next paint and dropped with the oldest pictures.
            if (self->m_raw.size() >= kCapacity)
                self->m_raw.clear();
            self->m_raw.insert(url, body);
        } else {
            self->m_failed.insert(url);
        }
        // Emitted after the sets are updated, for failures too, so a view that asks again at once
        // finds the new state.
        Q_EMIT self->arrived(url);
    }(this, m_fetch, url);
}

ProductThumb::ProductThumb(const Product &product, qreal size, QWidget *parent, ProductThumbs *thumbs)
    : QWidget(parent), m_url(product.imageUrl().value_or(QString())), m_size(size),
      m_thumbs(thumbs ? thumbs : &ProductThumbs::shared())
{
    setFixedSize(sizeHint());
    connect(m_thumbs, &ProductThumbs::arrived, this, [this](const QString &url) {
        // The signal reaches every thumb of this store, so each one repaints only for its own
        // address.
        if (url == m_url)
            update();
    });
}

QSize ProductThumb::sizeHint() const
{
    const int side = int(std::round(m_size));
    return {side, side};
}

void ProductThumb::paint(QPainter &painter, const QRect &box, const QString &url, ProductThumbs &thumbs)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(box), kRadius, kRadius);
    painter.fillPath(path, kGround);
    // Decoded at twice the size, so the picture stays sharp on a high-density screen.
    const QImage *image = thumbs.picture(url, int(std::round(box.width() * 2.0)));
    if (image) {
        painter.setClipPath(path);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(box), *image);
    } else {
        // The added 1 makes up for QRect::center() rounding down: in a 44 pixel box at 0 the
        // centre is 21 and the icon 22 wide, so it starts at 21 - 11 + 1 = 11 and leaves 11 on
        // both sides.
        const int icon = box.width() / 2;
        const QRect iconBox(box.center().x() - icon / 2 + 1, box.center().y() - icon / 2 + 1, icon, icon);
        AppIcons::icon(AppIcons::inventory, kIcon).paint(&painter, iconBox);
    }
    painter.restore();
}

void ProductThumb::paintEvent(QPaintEvent *)
{
    if (!m_thumbs)
        return;
    QPainter painter(this);
    paint(painter, rect(), m_url, *m_thumbs);
}
