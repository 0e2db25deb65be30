#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class Motion;

// Shows one keyed view at a time (loading, empty, error, rows) and cross-fades when the key
// changes: 180 ms, the new view fading in over the old one fading out, both filling the
// whole area. A new view under the same key replaces the old at once. The switcher keeps
// every view it was given (a list switching back to its rows finds them as they were); a
// view deleted by its owner simply leaves.
class StateSwitcher final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int durationMs = 180;

    explicit StateSwitcher(QWidget *parent = nullptr);
    ~StateSwitcher() override;

    // Shows `child` under `key`; the switcher becomes its parent.
    void setChild(const QString &key, QWidget *child);

    const QString &key() const { return m_key; }
    QWidget *child() const { return m_current; }
    // The view fading out, during a cross-fade.
    QWidget *outgoing() const { return m_outgoing; }
    bool isFading() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Fade;

    QWidget *layerOf(QWidget *child);
    void settle();

    QString m_key;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    // Each view sits in a layer of its own that fills the switcher.
    QHash<QWidget *, QWidget *> m_layers;
    Fade *m_fadeView;
    Motion *m_fade;
};
