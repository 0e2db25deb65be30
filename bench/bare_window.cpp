// The least a Qt program takes to its first frame, for bench_startup to set the program's own
// start-up beside: one window shown, painted once, the same marker written once it has gone out.
#include "app/app_main.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class BareWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::white);
        if (std::exchange(m_painted, true))
            return;
        QTimer::singleShot(0, this, [] {
            std::fprintf(stdout, "%s\n", AppMain::kFirstFrameMarker);
            std::fflush(stdout);
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
