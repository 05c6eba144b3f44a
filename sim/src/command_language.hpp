// The module's ASCII command language: queries "QQQ#...", set commands
// "QQS#..." and factory commands "KVRTNB#...". A command either changes the
// state as a whole and is acknowledged, or is refused with "ERR" and changes
// nothing.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.hpp"
#include "instrument.hpp"
#include "module_state.hpp"

namespace kt730sim {

inline constexpr std::string_view kErrorReply = "ERR";
inline constexpr std::size_t kMaxReplyText = 255;

// True when `request` opens with one of the three command prefixes.
bool isCommandText(ByteView request);

// Keywords of set and factory commands, as their acknowledgements name them:
// "BA1", "HART" (for every slot), "CAMD", "PCBSN", "IA01", ...
using KeywordSet = std::set<std::string, std::less<>>;

// Every keyword of the set and factory commands, in the order of the command table.
std::vector<std::string_view> commandKeywords();

// Runs one command. `live` is the instrument's present reading, used by the
// present current output query. A set or factory command whose keyword is in
// `refused` is answered "ERR" and changes nothing, as if the module had
// turned it down.
std::string runCommand(ByteView request, ModuleState& state, const ProcessValues& live,
                       const KeywordSet& refused = {});

// The query replies, also used by the tests.
std::string connectionReply();
std::string systemReply(const ModuleState& state);
std::string deviceReply(const ModuleState& state, int slot);
std::string outputSettingsReply(const ModuleState& state);
std::string outputValuesReply(const ModuleState& state, const ProcessValues& live);
std::string commandStringReply(const ModuleState& state, int row);

}  // namespace kt730sim
