#pragma once

#include <string>

#include "record/commissioning_record.h"

namespace kt730::record {

inline constexpr const char* kRecordFormat = "kt730-commissioning-record";
inline constexpr int kRecordVersion = 1;

// The record as JSON (docs/commissioning-record.md): UTF-8, two-space indent, keys in a fixed
// order, ending in a line break. A text that is not UTF-8 has each bad byte written as U+FFFD.
std::string recordJson(const CommissioningRecord& record);

}  // namespace kt730::record
