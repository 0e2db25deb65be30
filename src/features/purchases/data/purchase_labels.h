#pragma once

#include "features/products/data/label_job.h"

#include <QList>

class CartLine;

// The stickers a received purchase asks for, one job per line in line order: a service gets
// none, weighed goods one, anything else the quantity rounded up, held within 1 to 999.
QList<LabelJob> purchaseLabelJobs(const QList<CartLine> &lines);
