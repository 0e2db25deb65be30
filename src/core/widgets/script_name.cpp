/*
 * Keeps the script mark as a dynamic property beside the object name; a widget never marked yields
 * an invalid variant, hence false.
 */
#include "core/widgets/script_name.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace ScriptName {

namespace {
constexpr const char *kScriptNameMark = "tavlinoScriptName";
}

void set(QWidget *widget, const QString &name)
{
    widget->setObjectName(name);
    widget->setProperty(kScriptNameMark, true);
}

bool isMarked(const QWidget *widget)
{
    return widget->property(kScriptNameMark).toBool();
}

} // namespace ScriptName
