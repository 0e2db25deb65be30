// The least a Qt program does for a scan, for bench_till_screen to set the till beside: a line
// edit over a list. Enter puts the field's text on top of the list and empties the field; "-"
// in the empty field takes the top line off again, as the till's key does. Once painted it says
// where its list is: "scan window: list <x> <y> <width> <height>" on the screen.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class ScanWindow final : public QWidget
{
public:
    ScanWindow()
    {
        auto *box = new QVBoxLayout(this);
        m_field = new QLineEdit(this);
        m_list = new QListWidget(this);
        box->addWidget(m_field);
        box->addWidget(m_list, 1);
        m_field->installEventFilter(this);
        connect(m_field, &QLineEdit::returnPressed, this, [this] {
            m_list->insertItem(0, m_field->text());
            m_field->clear();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::KeyPress && m_field->text().isEmpty()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Minus) {
            delete m_list->takeItem(0);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_told)
            return;
        m_told = true;
        QTimer::singleShot(0, this, [this] {
            const QWidget *view = m_list->viewport();
            const QPoint corner = view->mapToGlobal(QPoint(0, 0));
            std::printf("scan window: list %d %d %d %d\n", corner.x(), corner.y(), view->width(), view->height());
            std::fflush(stdout);
        });
    }

private:
    QLineEdit *m_field = nullptr;
    QListWidget *m_list = nullptr;
    bool m_told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ScanWindow window;
    window.resize(480, 640);
    window.show();
    return app.exec();
}
