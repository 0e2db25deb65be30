#pragma once

#include "features/products/data/catalog_workers.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <utility>

// Shares a large immutable value whose last owner may well be on the event loop. Freeing a
// whole catalogue's maps takes longer than a frame, so when that last release happens there it
// hands the freeing to a catalogue worker, below the loop's priority. The value must hold
// nothing tied to a thread (no QObject). The memory freed there goes back to the system when
// the freeing let go of much of it (the till's small listings come and go with every search and
// are not worth it); `freesLittle`, when it says the value shares most of what it holds with
// others that stay, spares even the measuring.
template<typename T>
std::shared_ptr<const T> shareFreedOffLoop(T value, bool (*freesLittle)(const T &) = nullptr)
{
    return std::shared_ptr<const T>(new T(std::move(value)), [freesLittle](const T *held) {
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            CatalogWorkers::builds().start([held, freesLittle] {
                CatalogWorkers::lowerThisThread();
                if (freesLittle && freesLittle(*held)) {
                    delete held;
                    return;
                }
                const std::size_t before = CatalogWorkers::heldBytes();
                delete held;
                CatalogWorkers::returnMemoryFreedSince(before);
            });
        else
            delete held;
    });
}
