#pragma once

#include "cli/subcommand.h"
#include "config/config_cli.h"

namespace kt730::record {

// `kt730-config record`: the module's commissioning record as PDF, HTML or JSON.
cli::Subcommand recordCommand();

// What `write --record FILE` makes its record with.
config::WriteRecordMaker writeRecordMaker();

}  // namespace kt730::record
