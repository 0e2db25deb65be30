#include "core/widgets/retranslatable.h"

#include <QEvent>
#include <QWidget>

namespace {

// Calls `retranslate` whenever the language reaches the widget, the first one it joins
// included, without the widget handling the event itself.
class RetranslateOnLocale final : public QObject
{
public:
    RetranslateOnLocale(QWidget *self, Retranslatable *target) : QObject(self), m_target(target)
    {
        self->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LocaleChange && watched == parent())
            m_target->retranslate();
        return false;
    }

private:
    Retranslatable *m_target;
};

} // namespace

Retranslatable::Retranslatable(QWidget *self)
{
    new RetranslateOnLocale(self, this);
}
