#pragma once

#include <QList>
#include <QString>

#include <optional>

class CartLine;
class PosTexts;

// The first line still short of (or beyond) its serials, named, with how many are missing: what
// the cashier must fix before a sale or a purchase is saved. None when every line is complete.
std::optional<QString> serialsProblem(const PosTexts &t, const QList<CartLine> &lines);
