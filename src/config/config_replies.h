#pragma once

#include <string>
#include <string_view>

#include "config/configuration.h"

namespace kt730::config {

// Reading a module's replies into its configuration. Each reads one reply into its part of
// `into` and gives what was wrong with the reply ("" when nothing was): a field that is missing
// or out of the module's range leaves the configuration unusable, so the reader stops there.

// "QQQ#QV#": the identification, kept as the module's text.
std::string readIdentification(std::string_view reply, Configuration& into);
// "QQQ#QX#": the system settings and the production data. The production data's place in the
// reply is not documented: it is read where the reply holds it in the form we know, and is
// otherwise left unknown; it never fails the read.
std::string readSystemSettings(std::string_view reply, Configuration& into);
Production readProduction(std::string_view reply);
// The system reply holds everything readSystemSettings reads, the production data included, so
// nothing more of it need be awaited.
bool systemReplyWhole(std::string_view reply);
// "QQQ#QQn#": device slot n (0..4); slot 0's reply also gives the coefficients, which every slot
// reports alike. The reply needs "QQ" somewhere; one that names another slot ("QQ2:") is refused.
// The custom meter's settings ("ZDY?:", "CAMD?1:", "CAMD?2:"), which the window reads only for
// meter type 0, are read where the reply gives them whole; otherwise they are unknown
// (DeviceSlot::customKnown), which fails nothing but an unreadable one of a custom meter.
std::string readDeviceSlot(int slot, std::string_view reply, Configuration& into);
// "QQQ#RCAD0r#": command string r (1..6).
std::string readCommandString(int row, std::string_view reply, Configuration& into);
// "QQQ#QX2#": both current outputs' channels and calibration values.
std::string readOutputs(std::string_view reply, Configuration& into);

}  // namespace kt730::config
