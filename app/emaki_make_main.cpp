/*
 * Hands the command line to the authoring tool and returns its status.
 */
#include "authoring/commands.h"

int main(int argc, char** argv) { return authoring::run_tool(argc, argv); }
