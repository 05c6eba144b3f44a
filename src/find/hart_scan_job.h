#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/job.h"

namespace kt730::find {

// What one polling address gave to HART command 0.
struct ScanEntry {
    int address = 0;
    enum class Kind {
        Instrument,    // an instrument answered
        Garbled,       // something answered, with a wrong check byte
        OtherAddress,  // a reply from another address or to another command: not a device here
    } kind = Kind::Instrument;
    std::uint8_t manufacturer = 0;
    std::uint8_t deviceType = 0;
    std::uint8_t preambles = 0;
    std::uint32_t deviceId = 0;
    std::optional<std::string> tag;  // from command 13, when the instrument answers it
};

// The HART frame of command `command` with `data` to `address` (short frame, 0..63), with
// `preambles` bytes 0xFF, as the primary or secondary master.
std::vector<std::uint8_t> shortFrame(int address, std::uint8_t command, int preambles,
                                     bool primaryMaster);
// The same to an instrument's unique address (long frame).
std::vector<std::uint8_t> longFrame(const ScanEntry& instrument, std::uint8_t command,
                                    int preambles, bool primaryMaster);
// Reads command 0's reply to `address`: nothing when the reply is not one.
std::optional<ScanEntry> readIdentity(int address, std::span<const std::uint8_t> reply);
// The tag of a command 13 reply: its first six data bytes after the status, in packed ASCII
// (four characters in three bytes, six bits each), blanks at the end dropped.
std::optional<std::string> readTag(std::span<const std::uint8_t> reply);

// A manufacturer or device type code as the scan shows it, in the window and on the command line:
// in decimal as the HART tab shows it, then in hexadecimal as makers' tables list it: "38 (0x26)".
std::string identityCodeText(std::uint8_t code);

// The preamble bytes a scan may send: at least the two a HART master must, at most twenty.
inline constexpr int kLeastPreambles = 2;
inline constexpr int kMostPreambles = 20;

// How long one address may take to answer command 0 through the module: the request and the
// longest identity reply on the HART loop at its fixed 1200 baud, an instrument's longest turn-
// around there (28 characters), the same bytes on the RS485 line at `portBaud`, and 100 ms for
// the module to pass them on.
Millis hartTryTimeout(int preambles, std::int32_t portBaud);

// Scans HART polling addresses `from`..`to` with command 0 and asks each instrument found for its
// tag (command 13). It first checks that the module is in transparent mode (operating mode 0),
// where it passes HART frames on; in another mode it says so and scans nothing.
class HartScanJob : public Job {
  public:
    HartScanJob(int from, int to, int preambles, bool primaryMaster);

    std::string title() const override { return "Scanning HART polling addresses"; }
    void start(ModuleClient& client, ProgressHandler progress, EndHandler ended) override;

    const std::vector<ScanEntry>& entries() const { return entries_; }

  private:
    void scan(int address);
    void askTag(int address, std::size_t entry);
    void done();

    int from_, to_, preambles_;
    bool primaryMaster_;
    ModuleClient* client_ = nullptr;
    ProgressHandler progress_;
    EndHandler ended_;
    std::vector<ScanEntry> entries_;
    bool modeUnknown_ = false;  // the system reply did not give the operating mode
};

}  // namespace kt730::find
