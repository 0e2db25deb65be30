#include "features/auth/ui/app_logo.h"

#include <QImageReader>
#include <QPixmap>

QPixmap AppLogo::picture()
{
    // Read as the PNG it is. Left to guess, the image reader first asks every image plug-in
    // whether it knows the file, which loads them all (the SVG one with its library) before the
    // splash screen's first frame.
    QImageReader reader(QString::fromLatin1(kResource), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

AppLogo::AppLogo(int height, QWidget *parent) : QLabel(parent)
{
    setFixedHeight(height);
    setAlignment(Qt::AlignCenter);
    const QPixmap image = picture();
    m_loaded = !image.isNull();
    if (!m_loaded) {
        setFixedWidth(height);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QPixmap scaled = image.scaledToHeight(qRound(height * ratio), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    setPixmap(scaled);
    setFixedWidth(qRound(scaled.width() / ratio));
}
