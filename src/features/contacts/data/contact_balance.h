#pragma once

#include "core/utils/json.h"

#include <QColor>
#include <QString>

class AppLocalizations;

// How a contact's balance reads wherever it is shown. A positive balance means the contact
// owes the shop.
struct ContactBalance
{
    double amount = 0;
    QString text;
    QColor color;

    static ContactBalance of(const AppLocalizations &texts, const json::object &contact);
    bool settled() const { return amount == 0; }
};
