#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <functional>
#include <optional>

// A raw job handed over while it is still being made: each call gives the next piece, none
// after the last, or throws why the rest cannot be made.
using RawPieces = std::function<QCoro::Task<std::optional<QByteArray>>()>;
