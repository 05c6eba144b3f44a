/*
 * Builds the English messages about the module's serial line: parityName gives the parity's word,
 * lineText joins baud rate and parity, so 9600 with Even gives "9600 Even", and the texts below
 * wrap these in sentences.
 */
#include "log/port_advice.h"

namespace kt730::sessionlog {

std::string_view parityName(Parity parity) {
    // Odd and Even name themselves; None, and any value no case matches, falls out of the switch
    // to "None".
    switch (parity) {
        case Parity::Odd:
            return "Odd";
        case Parity::Even:
            return "Even";
        case Parity::None:
            break;
    }
    return "None";
}

namespace {

std::string lineText(std::int32_t baudRate, Parity parity) {
    return std::to_string(baudRate) + " " + std::string(parityName(parity));
}

}  // namespace

std::string lineMovedText(const ModuleLineMove& move) {
    // The port is named as "RS485 " plus move.port, and that name is used in both sentences.
    const std::string port = std::string("RS485 ") + move.port;
    const std::string baud = std::to_string(move.baudRate);
    const std::string parity(parityName(move.parity));
    return "Port closed: " + port + " of the module now runs at " + baud + " " + parity +
           ". If the PC is on " + port + ", choose " + baud + " and " + parity + " and press Open.";
}

std::string reopenActionText(const ModuleLineMove& move) {
    return "Reopen at " + lineText(move.baudRate, move.parity);
}

std::string portBackText(const PortSettings& settings) {
    return "Port " + settings.name + " is back; reopened at " +
           lineText(settings.baudRate, settings.parity);
}

std::string unparsedReplyText(std::string_view requestName) {
    return "The reply to " + std::string(requestName) +
           " held none of its fields; see the session log.";
}

}  // namespace kt730::sessionlog
