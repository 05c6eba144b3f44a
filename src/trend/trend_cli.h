#pragma once

#include "cli/subcommand.h"

namespace kt730::trend {

// `kt730-config trend`: records the instrument's and the module's values as CSV, headless.
cli::Subcommand trendCommand();

}  // namespace kt730::trend
