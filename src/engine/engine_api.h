#pragma once

// The plain C seam between the program and the app library. The program only prepares the
// process and hands over; everything else lives in the library.
#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) int tavlino_engine_run(int argc, char **argv);

#ifdef __cplusplus
}
#endif
