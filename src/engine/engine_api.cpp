#include "engine/engine_api.h"

#include "app/app_main.h"

extern "C" int tavlino_engine_run(int argc, char **argv)
{
    return AppMain::run(argc, argv);
}
