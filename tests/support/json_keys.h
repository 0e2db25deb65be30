#pragma once

#include "core/utils/json.h"

#include <QStringList>

// A body's keys in the order they were written: the service reads some bodies by position.
inline QStringList jsonKeys(const boost::json::object &object)
{
    QStringList keys;
    for (const auto &member : object)
        keys << Json::qstr(member.key());
    return keys;
}
