#pragma once

#include <string>

namespace kt730::config {

// Which of the module's settings a value of the configuration belongs to. A writer sends some
// sections and leaves others alone: the line settings it talks over, the factory calibration, the
// production data that names the unit.
enum class SectionKind {
    Header,        // when and from what module the file was read; never sent, never compared
    Line,          // the slave address and each RS485 port's baud rate and parity
    System,        // the other system settings: response times, base addresses, mode, polling
    Coefficients,  // variable 1's scaling and the coefficients, shared by every slot
    Device,        // one device slot
    Monitoring,    // the six command strings
    Outputs,       // the current outputs' channels
    Calibration,   // the current outputs' 4 mA and 20 mA calibration
    Production,    // serial number and inspector
};

struct Section {
    SectionKind kind = SectionKind::System;
    int slot = 0;  // the device slot 0..4 when kind is Device
    bool operator==(const Section&) const = default;
};

// "identity and line", "device slot 2", ...
std::string sectionName(Section section);

}  // namespace kt730::config
