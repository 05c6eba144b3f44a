/*
 * Turns a CommissioningRecord into JSON text using the configuration schema's Json type.
 * `recordJson` builds the root object and hands each part to a helper; a part the record lacks
 * (instruments, check or write) is written as null. Setting lists come from `settingRows`, and
 * identity values come from the schema's encoders, so the names and values match the configuration
 * file's. The output is indented by two spaces and ends in a newline, and invalid UTF-8 is
 * replaced rather than failing the dump.
 */
#include "record/record_json.h"

#include <cmath>
#include <variant>

#include "find/hart_scan_job.h"

namespace kt730::record {

namespace {

using Json = config::schema::Json;

// An absent text is written as null rather than as an empty string, so "not given" stays distinct
// from empty.
Json optionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json optionalNumber(const std::optional<double>& value) {
    // JSON has no NaN or infinity: such a reading is written as null.
    return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}

// One object per setting row, in the order `settingRows` gives them. The same shape serves both
// the as-found and the as-left list.
Json settings(const config::Configuration& configuration) {
    Json list = Json::array();
    for (const SettingRow& row : settingRows(configuration)) {
        Json item = Json::object();
        item["section"] = row.section;
        item["path"] = row.path;
        item["value"] = row.value;
        item["unit"] = row.unit;
        list.push_back(std::move(item));
    }
    return list;
}

// The identity and line as the configuration file names them: the slave address, each RS485
// port's baud rate and parity, and the production data that names the unit.
Json identity(const config::Configuration& c) {
    // Finds the schema leaf with this path and encodes it from `c`. A path with no leaf, or an
    // encoding that holds anything but Json, gives null.
    const auto at = [&c](const std::string& path) {
        for (const config::schema::Leaf& leaf : config::schema::leaves()) {
            if (leaf.path != path) continue;
            const auto encoded = config::schema::encode(leaf, c);
            if (const auto* value = std::get_if<Json>(&encoded)) return *value;
        }
        return Json(nullptr);
    };
    Json item = Json::object();
    item["modbus_slave_address"] = at("system.modbus_slave_address");
    // An example: "rs485_a" reads "system.rs485_a.baud" and "system.rs485_a.parity".
    for (const char* port : {"rs485_a", "rs485_b"}) {
        Json line = Json::object();
        line["baud"] = at(std::string("system.") + port + ".baud");
        line["parity"] = at(std::string("system.") + port + ".parity");
        item[port] = std::move(line);
    }
    item["serial_number"] = at("production.serial_number");
    item["inspector"] = at("production.inspector");
    return item;
}

std::string kindText(find::ScanEntry::Kind kind) {
    switch (kind) {
        case find::ScanEntry::Kind::Instrument:
            return "instrument";
        case find::ScanEntry::Kind::Garbled:
            return "garbled";
        case find::ScanEntry::Kind::OtherAddress:
            return "other_address";
    }
    // Reached only for a kind value outside the three cases.
    return "?";
}

Json instruments(const std::vector<find::ScanEntry>& entries) {
    Json list = Json::array();
    for (const find::ScanEntry& e : entries) {
        Json item = Json::object();
        item["polling_address"] = e.address;
        item["answer"] = kindText(e.kind);
        // Only an instrument that answered has identity fields; garbled and other-address entries
        // carry just the address and the answer.
        if (e.kind == find::ScanEntry::Kind::Instrument) {
            item["manufacturer"] = e.manufacturer;
            item["device_type"] = e.deviceType;
            item["device_id"] = e.deviceId;
            item["preambles"] = e.preambles;
            item["tag"] = optionalText(e.tag);
        }
        list.push_back(std::move(item));
    }
    return list;
}

Json check(const Check& c) {
    Json item = Json::object();
    item["rounds"] = c.rounds;
    Json tolerance = Json::object();
    tolerance["absolute"] = c.tolerance.absolute;
    // The relative tolerance is held as a fraction and written as a percent: 0.005 is written as
    // 0.5.
    tolerance["relative_percent"] = c.tolerance.relative * 100.0;
    item["tolerance"] = std::move(tolerance);
    item["result"] = c.passed() ? "pass" : "fail";
    Json checked = Json::array();
    for (const CheckedSlot& s : c.slotChecks) {
        Json slot = Json::object();
        slot["slot"] = s.slot;
        slot["polling_address"] = s.pollAddress;
        slot["result"] = s.passed() ? "pass" : "fail";
        // An empty problem is written as null.
        slot["problem"] = s.problem.empty() ? Json(nullptr) : Json(s.problem);
        Json variables = Json::array();
        for (const CheckedVariable& v : s.variables) {
            Json variable = Json::object();
            variable["variable"] = v.name;
            variable["unit"] = v.unit;
            variable["result"] = checkResultText(v.result);
            variable["rounds_read"] = v.roundsRead;
            variable["rounds_differing"] = v.roundsDiffering;
            variable["last_hart"] = optionalNumber(v.lastHart);
            variable["last_modbus"] = optionalNumber(v.lastModbus);
            variables.push_back(std::move(variable));
        }
        slot["variables"] = std::move(variables);
        checked.push_back(std::move(slot));
    }
    item["slots"] = std::move(checked);
    return item;
}

Json write(const WriteRecord& w) {
    Json item = Json::object();
    item["file"] = w.file;
    Json changes = Json::array();
    for (const config::Difference& d : w.changes) {
        Json change = Json::object();
        change["section"] = config::sectionName(d.section);
        change["path"] = d.path;
        change["as_found"] = d.a;
        change["in_file"] = d.b;
        // "as_found" and "in_file" are the difference's two sides. "as_left" reads the same path
        // from the configuration read back after the write, and is null when none was read.
        change["as_left"] = w.asLeft ? Json(valueAt(*w.asLeft, d.path)) : Json(nullptr);
        change["unit"] = unitOf(d.path);
        changes.push_back(std::move(change));
    }
    item["changes"] = std::move(changes);
    item["settings_written"] = w.written;
    item["as_left"] = w.asLeft ? settings(*w.asLeft) : Json(nullptr);
    Json verdict = Json::object();
    verdict["result"] = verdictText(w.verdict);
    verdict["message"] = w.message;
    item["verdict"] = std::move(verdict);
    return item;
}

}  // namespace

std::string recordJson(const CommissioningRecord& record) {
    Json root = Json::object();
    root["format"] = kRecordFormat;
    root["version"] = kRecordVersion;
    root["made_at"] = record.madeAt;
    root["tool_version"] = record.toolVersion;
    root["module"] = record.asFound.identification;
    Json line = Json::object();
    line["port"] = record.line.port;
    line["baud"] = record.line.baudRate;
    line["parity"] = record.line.parity;
    root["line"] = std::move(line);
    Json engineer = Json::object();
    engineer["site"] = optionalText(record.engineer.site);
    engineer["tag"] = optionalText(record.engineer.tag);
    engineer["engineer"] = optionalText(record.engineer.engineer);
    engineer["note"] = optionalText(record.engineer.note);
    root["engineer"] = std::move(engineer);
    root["identity"] = identity(record.asFound);
    root["as_found"] = settings(record.asFound);
    root["instruments"] = record.instruments ? instruments(*record.instruments) : Json(nullptr);
    root["check"] = record.check ? check(*record.check) : Json(nullptr);
    root["write"] = record.write ? write(*record.write) : Json(nullptr);
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace kt730::record
