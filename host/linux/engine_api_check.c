/* The engine interface is plain C: hosts in other languages and built by other compilers
 * include it. Compiling it as C keeps C++ from creeping in. */
#include "engine/engine_api.h"

int tavlino_engine_api_is_c(void)
{
    TavlinoEngineProperties properties = {0};
    return properties.entry_argument_count;
}
