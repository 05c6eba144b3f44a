#pragma once

// The commissioning record: what an engineer hands over with a module, the module as found (or
// as a write left it), with the engineer's own fields, the instruments behind it and a check of
// their values against the module's registers. Made by the record job (record_job.h) or a write,
// written as JSON, HTML or PDF by the name's ending (record_format.h).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/configuration_diff.h"
#include "config/configuration_schema.h"
#include "config/write_account.h"
#include "config/write_plan.h"
#include "find/hart_scan_job.h"
#include "link/serial_port.h"
#include "trend/difference.h"

namespace kt730::record {

// The engineer's own fields (--site, --tag, --engineer, --note); any text, shown as given. A
// write's record takes them with its account.
using EngineerFields = config::EngineerFields;

// The PC's line the record was made over.
struct LineUsed {
    std::string port;  // "/dev/ttyUSB0", "tcp://host:4001"
    int baudRate = 9600;
    std::string parity = "none";
};

// How one variable fared in the check.
enum class CheckResult {
    Pass,        // read from both sources in every round, and they agreed
    Fail,        // they disagreed in at least one round
    Incomplete,  // they agreed where read, but some rounds read no value from one source
    NotRead,     // no round gave a value from both sources
};
// "pass", "fail", "incomplete", "not read".
std::string checkResultText(CheckResult result);

struct CheckedVariable {
    std::string name;    // "Current", "PV" .. "QV"
    std::string unit;    // the HART value's unit ("m3/h"), empty when the instrument named none
    int roundsRead = 0;  // rounds with a value from both sources
    int roundsDiffering = 0;  // of them, rounds where the Modbus value disagreed
    std::optional<double> lastHart;
    std::optional<double> lastModbus;
    CheckResult result = CheckResult::NotRead;
};

// One device slot checked against the instrument at the HART polling address of its number.
struct CheckedSlot {
    int slot = 0;
    int pollAddress = 0;
    std::vector<CheckedVariable> variables;  // Current, PV .. QV; empty when it could not run
    std::string problem;                     // why the slot could not be checked ("" when it ran)
    bool passed() const;
};

// The HART-against-Modbus check: for each enabled device slot, `rounds` rounds of a Modbus read
// of its registers and HART command 3 to its instrument, compared as the trend compares them.
struct Check {
    int rounds = 0;
    trend::Tolerance tolerance;
    std::vector<CheckedSlot> slotChecks;  // the enabled slots, in order; none when none is enabled
    // Every slot checked and every variable passed (false when no slot is enabled).
    bool passed() const;
};

// What a write did, for its record.
enum class WriteVerdict {
    Unchanged,  // the module already held the file's settings: nothing was sent
    Written,    // written, and read back where the write read back
    Failed,     // stopped, refused, or read back different: `message` says what
    DryRun,     // compared only; nothing was sent
};
// "unchanged", "written", "failed", "dry run".
std::string verdictText(WriteVerdict verdict);

struct WriteRecord {
    std::string file;  // the configuration file written, as named ("-": standard input)
    config::Configuration target;
    // The settings the write was to change: those that differ in the sections it writes.
    std::vector<config::Difference> changes;
    // The module read back after the write; none when it was not (--no-verify, a dry run, a
    // failure before the read back).
    std::optional<config::Configuration> asLeft;
    std::size_t written = 0;  // set commands acknowledged
    WriteVerdict verdict = WriteVerdict::Failed;
    std::string message;  // the write's outcome in a sentence
};

struct CommissioningRecord {
    std::string madeAt;       // RFC 3339, when the module was read
    std::string toolVersion;  // this tool's
    LineUsed line;
    EngineerFields engineer;
    config::Configuration asFound;  // its header's `identification` is the module's version text
    std::optional<std::vector<find::ScanEntry>> instruments;  // with --hart-scan
    std::optional<Check> check;                               // with --check-rounds N
    std::optional<WriteRecord> write;                         // a write's record
};

// One setting of a record's table: as the configuration file names and writes it.
struct SettingRow {
    std::string section;         // "system", "device slot 2"
    std::string path;            // "devices[2].hart.preambles"
    config::schema::Json value;  // as the file holds it: 9600, "none", true, "01 03", null
    std::string text;            // as a table shows it: 9600, none, true, 01 03, "" , unknown
    std::string unit;            // "baud", "ms", "s", "bytes", or ""
};

// Every setting of `configuration` but the header's, in file order.
std::vector<SettingRow> settingRows(const config::Configuration& configuration);

// The unit of the configuration file's key `path` ends in: "baud" for a baud rate, "ms" for
// *_ms, "s" for *_s, "bytes" for *_bytes; "" for a value with no unit.
std::string unitOf(const std::string& path);

// A value as a table shows it: a text without its quotes, an empty one as "", null as unknown.
std::string valueText(const config::schema::Json& value);

// The settings a write of `target` over `before` changes: those that differ in the sections
// `options` lets it write (the identity and line, and the calibration, only when included).
std::vector<config::Difference> plannedChanges(const config::Configuration& before,
                                               const config::Configuration& target,
                                               const config::WriteOptions& options);

// The value `path` has in `configuration`, as a table shows it ("" when there is no such path).
std::string valueAt(const config::Configuration& configuration, const std::string& path);

// The line a record names: the port and its baud rate and parity ("none", "odd", "even").
LineUsed lineUsed(const PortSettings& settings);

// The record of a write from what it did: as found, the changes its options allowed, as left
// (the module as found when nothing had to be written), the verdict. Nothing when the write did
// not read the module: there is nothing to record.
std::optional<CommissioningRecord> writeRecordOf(const config::WriteAccount& account,
                                                 std::string madeAt, std::string toolVersion);

// The record's title: "Commissioning record" or "Commissioning record of a write".
std::string recordTitle(const CommissioningRecord& record);

}  // namespace kt730::record
