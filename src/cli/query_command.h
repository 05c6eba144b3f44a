#pragma once

#include "cli/subcommand.h"

namespace kt730::cli {

// `kt730-config query`: one command text or raw frame to the module, its reply on stdout.
Subcommand queryCommand();

}  // namespace kt730::cli
