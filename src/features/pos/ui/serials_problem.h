#pragma once

#include <QList>
#include <QString>

#include <optional>

class CartLine;
class PosTexts;

// What stops a sale or a purchase while a line's serials do not match its quantity; none when
// every line is complete.
std::optional<QString> serialsProblem(const PosTexts &t, const QList<CartLine> &lines);
