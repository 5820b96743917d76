/*
 * Hands the command line to tqc::run, whose result becomes the exit status.
 */
#include "compiler/tqc.h"

int main(int argc, char** argv) { return tqc::run(argc, argv); }
