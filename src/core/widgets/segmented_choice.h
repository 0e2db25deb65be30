#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// One choice among a few, shown at once as joined segments of equal width (a product's type,
// a report's period): the chosen segment tinted teal with a check. The first segment stands
// at the reading start, so it is mirrored in right-to-left. Arrow keys move the choice.
class SegmentedChoice final : public QWidget
{
    Q_OBJECT
public:
    struct Segment
    {
        QString value;
        QString label;
        // A glyph before the label (0: none); the chosen segment shows the check in its place.
        char16_t icon = 0;
    };

    static constexpr int kHeight = 40;

    explicit SegmentedChoice(QList<Segment> segments, QString value = {}, QWidget *parent = nullptr);

    const QList<Segment> &segments() const { return m_segments; }
    // The chosen value; empty when none of the segments is chosen.
    QString value() const;
    // Shows `value` as chosen without reporting it; a value no segment has chooses none.
    void setValue(const QString &value);
    // A bar that marks the chosen segment by its tint alone leaves out the check (and its room).
    void setCheckMark(bool shown);
    // The segment under `point` (in this widget's coordinates), -1 outside them.
    int segmentAt(const QPoint &point) const;
    QRect segmentRect(int index) const;
    // The least room a segment keeps its label whole in: the label, thin padding and its icon,
    // or the check when chosen. Short of room, the padding gives way before the label is cut.
    int tightRoom(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user chose another segment.
    void chosen(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(int index);
    int segmentWidth() const;
    // The room one segment's label needs, with the room of its icon or check and the padding.
    int labelRoom(int index) const;
    // Whether the segment keeps room before its label for an icon or the check.
    bool hasLead(int index) const;
    // The glyph drawn before the segment's label now: the check when chosen, else its icon.
    char16_t leadGlyph(int index) const;
    // Where each segment ends, counted from the reading start.
    QList<int> segmentEnds() const;

    QList<Segment> m_segments;
    int m_current = -1;
    bool m_checkMark = true;
    int m_pressed = -1;
    int m_hovered = -1;
};
