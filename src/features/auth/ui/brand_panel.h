#pragma once

#include <QWidget>

class QLabel;

// The teal half of the sign-in frame: logo, brand name, tagline and three selling points.
class BrandPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QColor kGradientStart = QColor(0x13, 0x92, 0x8C);
    static constexpr QColor kGradientEnd = QColor(0x0B, 0x68, 0x63);
    static constexpr QColor kLightTeal = QColor(0xA5, 0xDC, 0xD7);

    explicit BrandPanel(QWidget *parent = nullptr);

    QList<QLabel *> pointLabels() const { return m_points; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QLabel *m_name;
    QLabel *m_tagline;
    QList<QLabel *> m_points;
};
