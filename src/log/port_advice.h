#pragma once

#include <string>
#include <string_view>

#include "link/link_observer.h"
#include "link/serial_port.h"

namespace kt730::sessionlog {

// What the status bar and the session log say about the port's life and a reply that said
// nothing: why the port closed and how to go on, the adapter's return, a request that never left.

// A request pressed while the port is closed: it was shown, not written.
inline constexpr std::string_view kNotSentPortClosed = "Not sent: the port is closed";

// "None", "Odd" or "Even", as the Parity lists name it.
std::string_view parityName(Parity parity);

// After the automatic close: "Port closed: RS485 A of the module now runs at 19200 Even. If the
// PC is on RS485 A, choose 19200 and Even and press Open."
std::string lineMovedText(const ModuleLineMove& move);
// The action that opens the PC's port at the module's new settings: "Reopen at 19200 Even".
std::string reopenActionText(const ModuleLineMove& move);
// The adapter came back and the port is open again: "Port /dev/ttyUSB0 is back; reopened at 9600
// None".
std::string portBackText(const PortSettings& settings);
// A reply whose parse found none of its fields, named by the request's caption ("System
// Parameters"): "The reply to System Parameters held none of its fields; see the session log."
std::string unparsedReplyText(std::string_view requestName);

}  // namespace kt730::sessionlog
