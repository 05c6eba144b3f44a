#pragma once

// JSON read from outside the program, within bounds: a size limit, a nesting limit and a time that
// grows with the text's length only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration_schema.h"

namespace kt730::config {

struct JsonReading {
    schema::Json root;
    std::string error;     // the parser's words when the text is not JSON; root is then null
    bool tooDeep = false;  // nested deeper than the limit; root is then null
    std::vector<std::string> duplicates;  // "system.rs485_a.baud": keys named twice in an object
};

// Reads `text` as one JSON value. Objects and arrays nested deeper than `nestingLimit` are refused
// before they are built. A key named twice keeps its last value and is listed in `duplicates`.
JsonReading readBoundedJson(std::string_view text, int nestingLimit);

}  // namespace kt730::config
