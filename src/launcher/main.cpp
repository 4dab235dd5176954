/*
 * Passes the process arguments to runMain and returns its status.
 */
#include "launcher/entry.hpp"

int main(int argc, char** argv) { return velmora::runMain(argc, argv); }
