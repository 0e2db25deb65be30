#pragma once

#include <QString>

#include <future>

// Does what LocalDb::open does for `folder`, on a thread and a connection of its own that are
// gone when the future is ready; the future holds its failure (LocalDbError). On a new device
// making the file is mostly waiting for the disk, which start-up spends setting the window up;
// LocalDb::open afterwards finds every store made and writes nothing.
std::future<void> prepareLocalDatabase(const QString &folder = {});
