#include "engine/engine_api.h"

#include <QApplication>
#include <QLabel>

extern "C" int tavlino_engine_run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavlino"));
    QLabel placeholder(QStringLiteral("Tavlino"));
    placeholder.resize(1024, 768);
    placeholder.show();
    return app.exec();
}
