#include "features/pos/ui/serials_problem.h"

#include "features/pos/data/cart_line.h"
#include "features/pos/texts.h"

#include <algorithm>

std::optional<QString> serialsProblem(const PosTexts &t, const QList<CartLine> &lines)
{
    // One fixed wording, whatever the line and however many serials it lacks or has beyond.
    const bool incomplete = std::any_of(lines.begin(), lines.end(), [](const CartLine &line) { return line.needsSerials(); });
    if (!incomplete)
        return std::nullopt;
    return t.serialsHint(QStringLiteral("1"));
}
