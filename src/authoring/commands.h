// emaki-make: the authoring tool's subcommands.
#pragma once

namespace authoring {

// Dispatches argv[1] to its subcommand; prints the usage for none or an
// unknown one. Returns the process exit code.
int run_tool(int argc, char** argv);

}  // namespace authoring
