#pragma once

#include <QDate>

namespace FakeApi {

class State;

namespace PayrollControl {

// Brings the store up to `count` active employees (the seeded ones first), each with a
// monthly salary and working days of `month` so far, for trying payroll at a shop's size.
void seedStaff(State &state, int count, const QDate &month);

} // namespace PayrollControl

} // namespace FakeApi
