#pragma once

#include <QString>

// Test texts written as UTF-8 literals (Arabic, Eastern Arabic digits).
inline QString u8(const char *text)
{
    return QString::fromUtf8(text);
}
