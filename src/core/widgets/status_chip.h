#pragma once

#include <QColor>
#include <QWidget>

// A small rounded status label with a dot, in the soft colours of its tone. As wide as its
// text; cut with an ellipsis when squeezed.
class StatusChip final : public QWidget
{
    Q_OBJECT
public:
    struct Colors
    {
        QColor background;
        QColor text;
        QColor border;
    };

    // The five theme tones have fixed soft triples; any other colour is used at 8 % for the
    // fill, as it is for the text and at 25 % for the border.
    static Colors colorsFor(const QColor &tone);

    StatusChip(QString label, QColor tone, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    const Colors &colors() const { return m_colors; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    Colors m_colors;
};
