#include "features/auth/ui/app_logo.h"

#include <QPixmap>

AppLogo::AppLogo(int height, QWidget *parent) : QLabel(parent)
{
    setFixedHeight(height);
    setAlignment(Qt::AlignCenter);
    const QPixmap image(QString::fromLatin1(kResource));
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
