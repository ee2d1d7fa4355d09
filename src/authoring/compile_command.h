// emaki-make compile: compiles every script source of a folder to its
// cache record.
#pragma once

namespace authoring {

int run_compile_command(int argc, char** argv);

}  // namespace authoring
