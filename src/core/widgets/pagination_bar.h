#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QToolButton;

// The foot of a paged list: the total, the page size, and Back and Next around "Page x of
// y". It only reports choices; the list's state holder decides what is shown next.
class PaginationBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::array<int, 4> sizes{10, 25, 50, 100};

    struct Params
    {
        qint64 page = 1;
        qint64 lastPage = 1;
        qint64 total = 0;
        int perPage = 10;
        std::function<void(int)> onPage{};
        std::function<void(int)> onPerPage{};
    };

    explicit PaginationBar(Params params, QWidget *parent = nullptr);

    void setPage(qint64 page, qint64 lastPage, qint64 total, int perPage);
    const Params &params() const { return m_params; }

    // The size the drop-down shows for `perPage`: itself when offered, else the smallest.
    static int shownSize(int perPage);

    QToolButton *backButton() const { return m_back; }
    QToolButton *nextButton() const { return m_next; }
    QComboBox *sizeBox() const { return m_sizes; }
    QString totalText() const;
    QString pageText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    Params m_params;
    QLabel *m_total;
    QComboBox *m_sizes;
    QToolButton *m_back;
    QLabel *m_pageText;
    QToolButton *m_next;
};
