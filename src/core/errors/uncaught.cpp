/*
 * Passes reported exceptions to one process-wide handler, or prints them while none is set.
 */
#include "core/errors/uncaught.h"

#include "core/errors/friendly_error.h"

#include <cstdio>

namespace Uncaught {

namespace {

Handler &installed()
{
    static Handler handler;
    return handler;
}

} // namespace

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

void report(std::exception_ptr error)
{
    // An empty std::function tests false and falls through to the console.
    if (const Handler &handler = installed()) {
        handler(error);
        return;
    }
    std::fprintf(stdout, "Uncaught: %s\n", qPrintable(errorText(error)));
    std::fflush(stdout);
}

} // namespace Uncaught
