#pragma once

#include "fake_state.h"

// Indexes more than one route file looks rows up by.
namespace FakeApi::Indexes {

// Stock rows by their product's id, read as routes read ids: 7, 7.0 and "7" are product 7.
const Index &stockByProduct();

} // namespace FakeApi::Indexes
