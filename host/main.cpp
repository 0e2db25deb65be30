/*
 * Hands the command line to the engine and returns its exit code.
 */
#include "engine/engine_api.h"

int main(int argc, char **argv)
{
    return tavlino_engine_run(argc, argv);
}
