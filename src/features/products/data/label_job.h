#pragma once

#include "features/products/data/product.h"

#include <optional>

// One line of a sticker request: the product, how many stickers, and the variant when one
// was chosen.
struct LabelJob
{
    Product product;
    int copies = 1;
    std::optional<Product> variant = std::nullopt;
};
