#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "config/configuration.h"
#include "config/write_plan.h"
#include "link/serial_port.h"

namespace kt730::config {

// The engineer's own fields of a record (--site, --tag, --engineer, --note); any text, shown as
// given, or nothing when not given.
struct EngineerFields {
    std::optional<std::string> site;
    std::optional<std::string> tag;
    std::optional<std::string> engineer;
    std::optional<std::string> note;
};

// What a write did, for a record of it (`write --record FILE`, or the window's offer after a
// Restore).
struct WriteAccount {
    std::string file;  // the configuration file as named ("-": standard input)
    Configuration target;
    WriteOptions options;
    bool dryRun = false;
    PortSettings line;                    // the PC's line at the start
    std::optional<Configuration> before;  // the module as found, once read
    std::optional<Configuration> after;   // the module read back after the write, when it was
    std::size_t written = 0;              // set commands acknowledged
    bool succeeded = false;               // written (or nothing to write) and read back as asked
    std::string message;                  // the outcome in a sentence
    EngineerFields engineer;              // for the record's own fields
};

}  // namespace kt730::config
