/*
 * Forwards the arguments to Main, whose return value becomes the exit status.
 */
#include "startup/Main.h"

int main(int argc, char** argv) { return Main(argc, argv); }
