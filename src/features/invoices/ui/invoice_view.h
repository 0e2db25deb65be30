#pragma once

#include "core/utils/json.h"

#include <QWidget>

class Session;

// One invoice read-only: header, lines, totals, payments and returns, each on its card.
class InvoiceView final : public QWidget
{
    Q_OBJECT
public:
    InvoiceView(const json::object &invoice, const Session &session, QWidget *parent);

    // An amount as the invoice screens write it: no "-0", and a minus that stays in front of
    // the digits in a right-to-left line.
    static QString amount(double value);
};
