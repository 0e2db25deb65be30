#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class Product;
class QPainter;
class RemoteFetch;

// Product pictures for lists, fetched the first time a row that shows one is painted and kept
// decoded at the size they are drawn, so scrolling a long list downloads only what scrolls
// into view and never decodes a picture twice.
class ProductThumbs final : public QObject
{
    Q_OBJECT
public:
    // Pictures kept at once; the least recently drawn go first.
    static constexpr int kCapacity = 400;
    static constexpr int kTimeoutMs = 15000;
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    // `fetch` is borrowed; none makes one of its own (header-free, see RemoteFetch).
    explicit ProductThumbs(RemoteFetch *fetch = nullptr, QObject *parent = nullptr);

    // The one the application's lists share.
    static ProductThumbs &shared();

    // The picture of `url` decoded `px` wide, when it is here; else starts fetching it (once)
    // and returns none. A picture that failed stays failed until the address changes.
    const QImage *picture(const QString &url, int px);
    bool failed(const QString &url) const { return m_failed.contains(url); }
    int fetches() const { return m_fetches; }

Q_SIGNALS:
    // A picture arrived (or failed): views showing it repaint.
    void arrived(const QString &url);

private:
    void start(const QString &url);

    RemoteFetch *m_fetch = nullptr;
    QCache<QString, QImage> m_images;
    QHash<QString, QByteArray> m_raw;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
    int m_fetches = 0;
};

// The small square product picture of product lists: a grey rounded square with the picture
// cover-fitted, or the inventory icon while there is none.
class ProductThumb final : public QWidget
{
    Q_OBJECT
public:
    ProductThumb(const Product &product, qreal size, QWidget *parent = nullptr, ProductThumbs *thumbs = nullptr);
    QSize sizeHint() const override;

    // Draws the thumb of `url` (empty: none) into `box`; the list's painter uses it per row.
    static void paint(QPainter &painter, const QRect &box, const QString &url, ProductThumbs &thumbs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_url;
    qreal m_size;
    QPointer<ProductThumbs> m_thumbs;
};
