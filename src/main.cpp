/*
 * Passes the command line to the platform's run and exits with its result.
 */
#include "platform/run.h"

int main(int argc, char** argv) { return vesmaro::run(argc, argv); }
