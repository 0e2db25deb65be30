#pragma once

#include <optional>

// One step of a partial update: a change that was given replaces the field, an empty one
// keeps it. A change that is itself optional (an account that may be cleared) replaces the
// field with whatever it holds, emptiness included.
template <typename Field, typename Given>
void takeIfGiven(Field &field, const std::optional<Given> &given)
{
    if (given)
        field = *given;
}
