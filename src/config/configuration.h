#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt730::config {

// A module's whole configuration: everything the window can read and set, as the module holds it.
// Each number is the module's own code or value (a baud code 0..7, a polling interval in steps of
// 0.02 s); the file names them by their meaning (configuration_file.h).

inline constexpr int kDeviceSlots = 5;           // "QQQ#QQ0#" .. "QQQ#QQ4#"
inline constexpr int kMonitorRows = 6;           // "QQQ#RCAD01#" .. "QQQ#RCAD06#"
inline constexpr std::size_t kMaxRawBytes = 14;  // of a read command or a command string

struct SerialLine {
    int baudCode = 3;          // 0..7: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200
    int parityCode = 0;        // 0 none, 1 odd, 2 even
    int responseTimeCode = 3;  // 0..5: 50, 100, 200, 300, 400, 500 ms
    int baseAddress = 0;       // 0..65535
    bool operator==(const SerialLine&) const = default;
};

struct SystemSettings {
    SerialLine rs485a;
    SerialLine rs485b;
    int slaveAddress = 1;      // 1..247
    int operatingMode = 0;     // 0..4
    int pollingInterval = 50;  // 0..999 steps of 0.02 s
    bool operator==(const SystemSettings&) const = default;
};

// Variable 1's scaling and the coefficients of variables 1..4 ("QQS#FMW:", "QQS#FMU:"), shared by
// every device slot.
struct Coefficients {
    int variable1Mode = 0;            // 0 off, 1 m3/s to m3/h, 2 coefficient, 3 coefficient × 100
    std::string variable1 = "0.001";  // five characters: digits and at most one point
    std::array<std::string, 3> variables2to4{"1.000", "1.000", "1.000"};
    bool operator==(const Coefficients&) const = default;
};

struct RawCommand {
    bool enabled = false;
    std::vector<std::uint8_t> bytes;  // at most kMaxRawBytes
    bool operator==(const RawCommand&) const = default;
};

// Where one variable of a custom meter is cut from a read command's reply.
struct ParseField {
    int readCommand = 0;   // 0 not parsed, 1 or 2
    int startAddress = 0;  // 0..99
    int length = 0;        // 0 four bytes, 1 eight bytes
    bool operator==(const ParseField&) const = default;
};

struct DeviceSlot {
    bool enabled = false;
    int masterRole = 1;        // 0 secondary, 1 primary master
    int meterType = 1;         // 0..19
    int preambles = 5;         // 4..9
    int bufferClearTime = 60;  // 0..999 s
    // Value formats of the loop current (0..1) and variables 1 (0..3) and 2..4 (0..4):
    // 0 float ABCD, 1 float CDAB, 2 uint32 ABCD, 3 uint32 CDAB, 4 |float| CDAB.
    std::array<int, 5> formats{};
    std::array<RawCommand, 2> readCommands{};
    int addressBits = 8;  // 3..9
    std::array<ParseField, 4> parse{};
    // The read commands, the address bits and the parse format serve a custom meter (type 0); the
    // window reads them only for one, so the module's reply need not give them for another type.
    // False: the reply did not give them (or they are null in a file); they are then unknown, and
    // neither compared nor written.
    bool customKnown = true;
    bool operator==(const DeviceSlot&) const = default;
};

struct CurrentOutput {
    int channel = 0;             // 0 off, 1..4 variable 1..4
    int calibration4mA = 800;    // 0..99999, as the module keeps it
    int calibration20mA = 4000;  // 0..99999
    bool operator==(const CurrentOutput&) const = default;
};

// The circuit board's production data: it names the unit, it does not configure it. Where the
// module's system reply holds it is not documented, so either value may be unknown (nothing).
// The defaults are the module's factory values.
struct Production {
    std::optional<std::int64_t> serialNumber = 0;  // 0..2147483647
    std::optional<int> inspector = 1;              // 0..999
    bool operator==(const Production&) const = default;
};

struct Configuration {
    // The header: when it was read, by which tool, and the module's identification reply.
    std::string readAt;  // RFC 3339
    std::string toolVersion;
    std::string identification;

    SystemSettings system;
    Coefficients coefficients;
    std::array<DeviceSlot, kDeviceSlots> devices{};
    std::array<RawCommand, kMonitorRows> monitoring{};
    std::array<CurrentOutput, 2> outputs{};  // A, B
    Production production;
    bool operator==(const Configuration&) const = default;
};

// The module's baud rates by code, and the codes' other meanings, for files and messages.
inline constexpr std::array<int, 8> kBaudRates = {1200,  2400,  4800,  9600,
                                                  19200, 38400, 57600, 115200};
inline constexpr std::array<int, 6> kResponseTimesMs = {50, 100, 200, 300, 400, 500};

}  // namespace kt730::config
