#pragma once

#include "cli/subcommand.h"

namespace kt730::find {

// `kt730-config scan`: the module's line settings; `kt730-config hart-scan`: the HART instruments.
cli::Subcommand scanCommand();
cli::Subcommand hartScanCommand();

}  // namespace kt730::find
