#pragma once

#include "fake_state.h"

namespace FakeApi {

namespace ProductBook {

// A product's stock over every warehouse; a group's is its variants' together.
double onShelves(const json::object &product, const State &state);

// Whether a product counts as running low: a live product that keeps stock and whose stock on
// the shelves is at or below its reorder level. The
// product list's low-stock filter and the home screen's count and the low-stock report all ask this, so they agree.
bool runsLow(const json::object &product, const State &state);

} // namespace ProductBook

} // namespace FakeApi
