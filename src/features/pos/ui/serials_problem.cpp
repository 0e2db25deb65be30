#include "features/pos/ui/serials_problem.h"

#include "features/pos/data/cart_line.h"
#include "features/pos/texts.h"

#include <cmath>

std::optional<QString> serialsProblem(const PosTexts &t, const QList<CartLine> &lines)
{
    for (const CartLine &line : lines) {
        if (!line.needsSerials())
            continue;
        const qint64 wanted = qint64(std::llround(line.quantity()));
        const qint64 missing = wanted - qint64(line.serials().size());
        const QString name = line.product().displayName();
        return missing > 0 ? t.posSerialsMissing(name, QString::number(missing))
                           : t.posSerialsTooMany(name, QString::number(-missing));
    }
    return std::nullopt;
}
