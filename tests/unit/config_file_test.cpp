// The configuration file: what each code of the module is called in the file, that every valid
// configuration reads back as written, and the exact message for each kind of bad file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/configuration_file.h"

namespace kt730::config {
namespace {

using Json = nlohmann::ordered_json;

// The simulator's defaults, with a header.
Configuration simulatorDefaults() {
    // Defaults plus the header texts, slot 0 enabled and output a on channel 1: exactly what the
    // documented example holds, as the next tests check.
    Configuration c;
    c.readAt = "2024-08-20T14:03:05+02:00";
    c.toolVersion = "6.0.0";
    c.identification = "QV:KT730-T-B-2,V1.00";
    c.devices[0].enabled = true;
    c.outputs[0].channel = 1;
    return c;
}

// Reads the docs file relative to this source file's path, so it needs the source tree. Returns
// the body of the first json fence including its last newline (the + 1), or an empty string when
// the file or the block is missing.
std::string docExample() {
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "../../docs/configuration-file.md";
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string doc = all.str();
    const std::string open = "```json\n";
    const auto begin = doc.find(open);
    const auto end = doc.find("\n```", begin);
    // If the opening fence is missing, begin is npos, and the search for the closing fence from
    // npos also gives npos, so either failure returns empty.
    if (begin == std::string::npos || end == std::string::npos) return {};
    return doc.substr(begin + open.size(), end - begin - open.size() + 1);
}

// The documented example is what the writer writes: its key order, indent and value forms.
TEST(ConfigFile, DocumentedExampleReadsBackAndIsWrittenByteForByte) {
    const std::string example = docExample();
    ASSERT_FALSE(example.empty()) << "no ```json block in docs/configuration-file.md";
    const FileReading reading = fromJson(example);
    // gtest evaluates a streamed message only when the assertion fails, so front() is read only
    // when errors is not empty.
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    EXPECT_TRUE(reading.warnings.empty());
    ASSERT_TRUE(reading.configuration);
    // Reading then writing must reproduce the text exactly, including key order, indent and value
    // forms.
    EXPECT_EQ(toJson(*reading.configuration), example);
}

TEST(ConfigFile, SimulatorDefaultsAreWrittenAsTheDocumentedExample) {
    EXPECT_EQ(toJson(simulatorDefaults()), docExample());
}

// Each code of the module as the file names it.
TEST(ConfigFile, CodesAreWrittenAsTheirMeaning) {
    // Each case changes one field, names the JSON pointer where it lands and the value expected
    // there. For example, polling interval 999 is written as 19980 (999 × 20), length code 1 as 8
    // bytes, master code 0 as "secondary", and response-time code 5 as 500.
    struct Case {
        std::function<void(Configuration&)> change;
        std::string pointer;
        Json value;
    };
    const Case cases[] = {
        {[](Configuration& c) { c.system.rs485a.baudCode = 0; }, "/system/rs485_a/baud", 1200},
        {[](Configuration& c) { c.system.rs485a.baudCode = 4; }, "/system/rs485_a/baud", 19200},
        {[](Configuration& c) { c.system.rs485b.baudCode = 7; }, "/system/rs485_b/baud", 115200},
        {[](Configuration& c) { c.system.rs485a.parityCode = 1; }, "/system/rs485_a/parity", "odd"},
        {[](Configuration& c) { c.system.rs485b.parityCode = 2; }, "/system/rs485_b/parity",
         "even"},
        {[](Configuration& c) { c.system.rs485a.responseTimeCode = 0; },
         "/system/rs485_a/response_time_ms", 50},
        {[](Configuration& c) { c.system.rs485b.responseTimeCode = 5; },
         "/system/rs485_b/response_time_ms", 500},
        {[](Configuration& c) { c.system.rs485b.baseAddress = 65535; },
         "/system/rs485_b/modbus_base_address", 65535},
        {[](Configuration& c) { c.system.slaveAddress = 247; }, "/system/modbus_slave_address",
         247},
        {[](Configuration& c) { c.system.operatingMode = 1; }, "/system/operating_mode",
         "modbus_single_meter"},
        {[](Configuration& c) { c.system.operatingMode = 2; }, "/system/operating_mode",
         "modbus_multi_slave"},
        {[](Configuration& c) { c.system.operatingMode = 3; }, "/system/operating_mode",
         "monitoring_to_modbus"},
        {[](Configuration& c) { c.system.operatingMode = 4; }, "/system/operating_mode",
         "monitoring_output"},
        {[](Configuration& c) { c.system.pollingInterval = 0; },
         "/system/meter_polling_interval_ms", 0},
        {[](Configuration& c) { c.system.pollingInterval = 999; },
         "/system/meter_polling_interval_ms", 19980},
        {[](Configuration& c) { c.coefficients.variable1Mode = 1; },
         "/coefficients/variable_1_mode", "m3_per_s_to_m3_per_h"},
        {[](Configuration& c) { c.coefficients.variable1Mode = 3; },
         "/coefficients/variable_1_mode", "coefficient_x100"},
        {[](Configuration& c) { c.coefficients.variables2to4[2] = "12.34"; },
         "/coefficients/variable_4", "12.34"},
        {[](Configuration& c) { c.devices[2].masterRole = 0; }, "/devices/2/hart/master",
         "secondary"},
        {[](Configuration& c) { c.devices[4].meterType = 19; }, "/devices/4/hart/meter_type", 19},
        {[](Configuration& c) { c.devices[1].bufferClearTime = 999; },
         "/devices/1/hart/buffer_clear_time_s", 999},
        {[](Configuration& c) { c.devices[0].formats[0] = 1; }, "/devices/0/formats/loop_current",
         "float_cdab"},
        {[](Configuration& c) { c.devices[2].formats[1] = 2; }, "/devices/2/formats/variable_1",
         "uint32_abcd"},
        {[](Configuration& c) { c.devices[2].formats[2] = 3; }, "/devices/2/formats/variable_2",
         "uint32_cdab"},
        {[](Configuration& c) { c.devices[3].formats[4] = 4; }, "/devices/3/formats/variable_4",
         "abs_float_cdab"},
        {[](Configuration& c) {
             c.devices[1].readCommands[1] = {true, {0x01, 0x03, 0xC5, 0x0A}};
         },
         "/devices/1/read_commands/1/bytes", "01 03 C5 0A"},
        {[](Configuration& c) { c.devices[1].addressBits = 3; },
         "/devices/1/parse_format/address_bits", 3},
        {[](Configuration& c) { c.devices[4].parse[3].readCommand = 2; },
         "/devices/4/parse_format/variables/3/read_command", 2},
        {[](Configuration& c) { c.devices[4].parse[3].length = 1; },
         "/devices/4/parse_format/variables/3/length_bytes", 8},
        {[](Configuration& c) {
             c.monitoring[5] = {true, {1, 3, 0, 0, 0, 0x0A, 0xC5, 0xCD}};
         },
         "/monitoring/5/command", "01 03 00 00 00 0A C5 CD"},
        {[](Configuration& c) { c.outputs[0].channel = 0; }, "/current_outputs/a/channel", "off"},
        {[](Configuration& c) { c.outputs[1].channel = 4; }, "/current_outputs/b/channel",
         "variable_4"},
        {[](Configuration& c) { c.outputs[1].calibration4mA = 812; }, "/calibration/b/at_4_ma",
         812},
        {[](Configuration& c) { c.production.serialNumber = 2147483647; },
         "/production/serial_number", 2147483647},
    };
    for (const Case& c : cases) {
        // Each case starts from the defaults, so only its own field differs.
        Configuration configuration = simulatorDefaults();
        c.change(configuration);
        // The written text is parsed again to look up the value by pointer, whatever the layout.
        const Json file = Json::parse(toJson(configuration));
        EXPECT_EQ(file.at(Json::json_pointer(c.pointer)), c.value) << c.pointer;
        // Reading back the compact dump() shows the reader does not depend on the writer's indent;
        // the result must equal the changed configuration.
        const FileReading reading = fromJson(file.dump());
        ASSERT_TRUE(reading.configuration) << c.pointer;
        EXPECT_EQ(*reading.configuration, configuration) << c.pointer;
    }
}

// Valid values of every field, drawn at random.
class RandomConfiguration {
  public:
    // A seeded mt19937, so seed 730 always gives the same sequence and a failure can be
    // reproduced.
    explicit RandomConfiguration(unsigned seed) : rng_(seed) {}

    // Each field is drawn inside exactly the range the reader accepts, matching the refusal
    // messages below: slave 1..247, mode 0..4, polling steps 0..999, preambles 4..9, meter type
    // 0..19 and address bits 3..9.
    Configuration next() {
        Configuration c;
        // One draw in four leaves readAt empty, which the file allows.
        c.readAt = pick(0, 3) == 0 ? "" : timestamp();
        c.toolVersion = text();
        c.identification = text();
        // For each line: baud code 0..7, parity 0..2, response-time code 0..5 and base address
        // 0..65535.
        for (SerialLine* line : {&c.system.rs485a, &c.system.rs485b}) {
            *line = {pick(0, 7), pick(0, 2), pick(0, 5), pick(0, 65535)};
        }
        c.system.slaveAddress = pick(1, 247);
        c.system.operatingMode = pick(0, 4);
        c.system.pollingInterval = pick(0, 999);
        c.coefficients.variable1Mode = pick(0, 3);
        c.coefficients.variable1 = coefficient();
        for (std::string& value : c.coefficients.variables2to4) value = coefficient();
        for (DeviceSlot& d : c.devices) {
            d.enabled = pick(0, 1) == 1;
            d.masterRole = pick(0, 1);
            d.meterType = pick(0, 19);
            d.preambles = pick(4, 9);
            d.bufferClearTime = pick(0, 999);
            // Loop current has two formats, variable 1 four, and variables 2 to 4 five, matching
            // the name lists the reader gives.
            d.formats = {pick(0, 1), pick(0, 3), pick(0, 4), pick(0, 4), pick(0, 4)};
            for (RawCommand& command : d.readCommands) command = raw();
            d.addressBits = pick(3, 9);
            // Each parse field: read command 0..2, start address 0..99 and length code 0..1, which
            // is 4 or 8 bytes.
            for (ParseField& field : d.parse) field = {pick(0, 2), pick(0, 99), pick(0, 1)};
            // One slot in five becomes unknown. It keeps its HART settings and formats, while its
            // custom meter settings go back to DeviceSlot's defaults with customKnown false. That
            // is the form the reader builds from nulls, so the slot compares equal after the round
            // trip.
            if (pick(0, 4) == 0) {  // a reply that did not give them: unknown, as read
                const DeviceSlot read = d;
                d = DeviceSlot{};
                d.enabled = read.enabled;
                d.masterRole = read.masterRole;
                d.meterType = read.meterType;
                d.preambles = read.preambles;
                d.bufferClearTime = read.bufferClearTime;
                d.formats = read.formats;
                d.customKnown = false;
            }
        }
        // Monitoring rows reuse the random command form.
        for (RawCommand& command : c.monitoring) command = raw();
        for (CurrentOutput& output : c.outputs) {
            // Channel 0..4 (off or variable 1 to 4) and both calibration points in 0..99999.
            output = {pick(0, 4), pick(0, 99999), pick(0, 99999)};
        }
        // The serial number is drawn as int64 over 0..2147483647, the whole range the file
        // accepts; the inspector is drawn over 0..999.
        c.production = {std::uniform_int_distribution<std::int64_t>(0, 2147483647)(rng_),
                        pick(0, 999)};
        return c;
    }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    // Five random digits, then in three draws out of four one of them becomes a point, so the text
    // is always five characters with at most one point.
    std::string coefficient() {
        std::string out(5, '0');
        for (char& c : out) c = static_cast<char>('0' + pick(0, 9));
        if (pick(0, 3) > 0) out[static_cast<std::size_t>(pick(0, 4))] = '.';
        return out;
    }

    // An enabled flag and 0 to 14 random bytes, 14 being the most a command may hold.
    RawCommand raw() {
        RawCommand command{pick(0, 1) == 1, {}};
        command.bytes.resize(static_cast<std::size_t>(pick(0, 14)));
        for (auto& byte : command.bytes) byte = static_cast<std::uint8_t>(pick(0, 255));
        return command;
    }

    // Texts with what JSON must escape and characters beyond ASCII.
    std::string text() {
        // Up to six pieces drawn from all thirteen, so quotes, backslashes, control characters and
        // multi-byte UTF-8 reach the writer's escaping.
        static const std::vector<std::string> pieces{
            "QV:", "KT730", ",V1.00", "\"", "\\", "\n", "\t", "\x01", "é", "°C", "m³/h", " ", "/"};
        std::string out;
        for (int i = pick(0, 6); i > 0; --i) out += pieces[static_cast<std::size_t>(pick(0, 12))];
        return out;
    }

    // The zones cover Z, positive and negative offsets and fractional seconds; the 40-byte buffer
    // holds the longest form, which is 32 characters.
    std::string timestamp() {
        char out[40];
        const int month = pick(1, 12);
        // February stops at 28 days and other months at 30, so every drawn day exists in any year;
        // the reader refuses days that do not exist.
        const int day = pick(1, month == 2 ? 28 : 30);
        const char* zones[] = {"Z", "+02:00", "-05:30", ".5Z", ".123456+23:59"};
        std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d%s", pick(1990, 2099), month,
                      day, pick(0, 23), pick(0, 59), pick(0, 59), zones[pick(0, 4)]);
        return out;
    }

    std::mt19937 rng_;
};

// 400 draws; ASSERT stops at the first configuration that fails and prints its text.
TEST(ConfigFile, EveryValidConfigurationReadsBackAsWritten) {
    RandomConfiguration random(730);
    for (int i = 0; i < 400; ++i) {
        const Configuration configuration = random.next();
        const std::string text = toJson(configuration);
        const FileReading reading = fromJson(text);
        ASSERT_TRUE(reading.errors.empty()) << reading.errors.front() << "\n" << text;
        EXPECT_TRUE(reading.warnings.empty()) << text;
        ASSERT_TRUE(reading.configuration) << text;
        ASSERT_EQ(*reading.configuration, configuration) << text;
    }
}

// Production data the module's reply did not give is written as null and read back as unknown;
// null is no value anywhere else.
TEST(ConfigFile, UnknownProductionDataIsNull) {
    Configuration configuration = simulatorDefaults();
    // reset() makes the serial number unknown.
    configuration.production.serialNumber.reset();
    const std::string text = toJson(configuration);
    // The exact text also pins the indent and that serial_number is written before inspector.
    EXPECT_NE(text.find("\"serial_number\": null,\n    \"inspector\": 1\n"), std::string::npos)
        << text;
    const FileReading reading = fromJson(text);
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    ASSERT_TRUE(reading.configuration);
    EXPECT_EQ(*reading.configuration, configuration);

    // Null is accepted only where a value may be unknown; at preambles it is refused like any
    // other wrong type.
    std::string bad = text;
    const std::string preambles = "\"preambles\": 5";
    bad.replace(bad.find(preambles), preambles.size(), "\"preambles\": null");
    const FileReading refused = fromJson(bad);
    ASSERT_FALSE(refused.errors.empty());
    EXPECT_EQ(refused.errors.front(),
              "devices[0].hart.preambles: null is not a whole number in 4..9");
}

// A custom meter's settings that the module's reply did not give are written as null, all of
// them, and read back as unknown; a null at any one of them makes the slot's all unknown.
TEST(ConfigFile, UnknownCustomMeterSettingsAreNull) {
    Configuration configuration = simulatorDefaults();
    // Unknown custom settings are held as DeviceSlot's defaults with customKnown false, the same
    // form the random generator builds.
    configuration.devices[2].readCommands = DeviceSlot{}.readCommands;
    configuration.devices[2].addressBits = DeviceSlot{}.addressBits;
    configuration.devices[2].parse = DeviceSlot{}.parse;
    configuration.devices[2].customKnown = false;
    const std::string text = toJson(configuration);
    const Json file = Json::parse(text);
    // Every custom setting of slot 2 is written as null, down to each parse variable, while its
    // HART settings and the other slots keep their values.
    EXPECT_TRUE(file["devices"][2]["read_commands"][1]["bytes"].is_null()) << text;
    EXPECT_TRUE(file["devices"][2]["parse_format"]["address_bits"].is_null()) << text;
    EXPECT_TRUE(file["devices"][2]["parse_format"]["variables"][3]["length_bytes"].is_null());
    EXPECT_FALSE(file["devices"][2]["hart"]["meter_type"].is_null());
    EXPECT_FALSE(file["devices"][1]["parse_format"]["address_bits"].is_null());
    const FileReading reading = fromJson(text);
    ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
    ASSERT_TRUE(reading.configuration);
    EXPECT_EQ(*reading.configuration, configuration);

    // One null at slot 1's address bits, in an otherwise valid file, is enough to make all of slot
    // 1's custom settings unknown; slot 0 stays known.
    Json one = Json::parse(toJson(simulatorDefaults()));
    one["devices"][1]["parse_format"]["address_bits"] = nullptr;
    const FileReading partly = fromJson(one.dump(2));
    ASSERT_TRUE(partly.errors.empty()) << partly.errors.front();
    EXPECT_FALSE(partly.configuration->devices[1].customKnown);
    EXPECT_TRUE(partly.configuration->devices[0].customKnown);
}

// A file changed at some key paths: a value set, or the key removed (no value).
struct Edit {
    // A JSON pointer, such as /devices/3/hart/preambles.
    std::string pointer;
    // The value to set, or nullopt to remove the key or array entry.
    std::optional<Json> value;
};

// Starts from the defaults' file, applies the edits in order and writes with a two-space indent.
// Setting through operator[] creates keys that are missing, and ordered_json appends them at the
// end of their object, which decides where unknown keys fall in file order.
std::string edited(const std::vector<Edit>& edits) {
    Json file = Json::parse(toJson(simulatorDefaults()));
    for (const Edit& edit : edits) {
        const Json::json_pointer pointer(edit.pointer);
        if (edit.value) {
            file[pointer] = *edit.value;
        } else {
            // Removing needs the parent: an array entry is erased by the index parsed from the
            // pointer's last token, and later entries move down; an object entry is erased by its
            // key.
            Json& parent = file.at(pointer.parent_pointer());
            if (parent.is_array()) {
                parent.erase(std::stoul(pointer.back()));
            } else {
                parent.erase(pointer.back());
            }
        }
    }
    return file.dump(2);
}

// Message endings shared by several cases.
const std::string kBauds = "one of 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200";
const std::string kCoefficient = "five characters of digits with at most one point";
const std::string kPairs =
    R"(up to 14 hexadecimal pairs separated by blanks ("01 03 00 0A"), or "")";
// A custom meter's settings may be unknown (null).
const std::string kOrUnknown = ", or null (unknown)";

// Each case edits the valid defaults file and expects exactly these errors in this order; a
// configuration is returned only when the list is empty. Wrong types have their own message forms:
// a fraction or a text where a whole number belongs says "is not a whole number", a whole number
// out of range says "is not in", and 9600.0 or "9600" is refused as a baud even though the value
// matches.
TEST(ConfigFile, BadValuesAreRefusedNamingTheKeyAndWhatIsAllowed) {
    struct Case {
        std::vector<Edit> edits;
        std::vector<std::string> errors;
    };
    // The cases also fix these rules. A missing key says what it should hold. Slot and row must
    // equal the entry's place, with slots counting from 0 and rows from 1. Several errors come in
    // file order, not edit order. A long text is quoted to 40 characters. A wrong format or
    // version is the only error reported, so a later system = 5 is not listed. Any module text is
    // accepted. The largest unsigned 64-bit number is quoted as written.
    const Case cases[] = {
        {{{"/system/modbus_slave_address", 0}},
         {"system.modbus_slave_address: 0 is not in 1..247"}},
        {{{"/system/modbus_slave_address", 248}},
         {"system.modbus_slave_address: 248 is not in 1..247"}},
        {{{"/system/modbus_slave_address", -1}},
         {"system.modbus_slave_address: -1 is not in 1..247"}},
        {{{"/system/modbus_slave_address", 18446744073709551615ull}},
         {"system.modbus_slave_address: 18446744073709551615 is not in 1..247"}},
        {{{"/system/modbus_slave_address", 1.5}},
         {"system.modbus_slave_address: 1.5 is not a whole number in 1..247"}},
        {{{"/system/rs485_b/baud", 14400}}, {"system.rs485_b.baud: 14400 is not " + kBauds}},
        {{{"/system/rs485_a/baud", 3}}, {"system.rs485_a.baud: 3 is not " + kBauds}},
        {{{"/system/rs485_a/baud", "9600"}}, {"system.rs485_a.baud: \"9600\" is not " + kBauds}},
        {{{"/system/rs485_a/baud", 9600.0}}, {"system.rs485_a.baud: 9600.0 is not " + kBauds}},
        {{{"/system/rs485_a/parity", "mark"}},
         {R"(system.rs485_a.parity: "mark" is not one of "none", "odd" or "even")"}},
        {{{"/system/rs485_a/response_time_ms", 250}},
         {"system.rs485_a.response_time_ms: 250 is not one of 50, 100, 200, 300, 400 or 500"}},
        {{{"/system/operating_mode", 0}},
         {R"(system.operating_mode: 0 is not one of "transparent", "modbus_single_meter", )"
          R"("modbus_multi_slave", "monitoring_to_modbus" or "monitoring_output")"}},
        {{{"/system/meter_polling_interval_ms", 30}},
         {"system.meter_polling_interval_ms: 30 is not a multiple of 20 in 0..19980"}},
        {{{"/system/meter_polling_interval_ms", 20000}},
         {"system.meter_polling_interval_ms: 20000 is not a multiple of 20 in 0..19980"}},
        {{{"/system/meter_polling_interval_ms", -20}},
         {"system.meter_polling_interval_ms: -20 is not a multiple of 20 in 0..19980"}},
        {{{"/coefficients/variable_2", "1.0000"}},
         {"coefficients.variable_2: \"1.0000\" is not " + kCoefficient}},
        {{{"/coefficients/variable_1", "1..00"}},
         {"coefficients.variable_1: \"1..00\" is not " + kCoefficient}},
        {{{"/coefficients/variable_3", "1,000"}},
         {"coefficients.variable_3: \"1,000\" is not " + kCoefficient}},
        {{{"/coefficients/variable_4", "-1.00"}},
         {"coefficients.variable_4: \"-1.00\" is not " + kCoefficient}},
        {{{"/coefficients/variable_4", 1.0}},
         {"coefficients.variable_4: 1.0 is not " + kCoefficient}},
        {{{"/coefficients/variable_1_mode", "m3s"}},
         {R"(coefficients.variable_1_mode: "m3s" is not one of "off", "m3_per_s_to_m3_per_h", )"
          R"("coefficient" or "coefficient_x100")"}},
        {{{"/devices/3/hart/preambles", 12}}, {"devices[3].hart.preambles: 12 is not in 4..9"}},
        {{{"/devices/3/hart/preambles", "5"}},
         {"devices[3].hart.preambles: \"5\" is not a whole number in 4..9"}},
        {{{"/devices/0/hart/meter_type", 20}}, {"devices[0].hart.meter_type: 20 is not in 0..19"}},
        {{{"/devices/0/hart/buffer_clear_time_s", 1000}},
         {"devices[0].hart.buffer_clear_time_s: 1000 is not in 0..999"}},
        {{{"/devices/4/hart/master", "tertiary"}},
         {R"(devices[4].hart.master: "tertiary" is not one of "secondary" or "primary")"}},
        {{{"/devices/1/formats/loop_current", "uint32_abcd"}},
         {R"(devices[1].formats.loop_current: "uint32_abcd" is not one of "float_abcd" or )"
          R"("float_cdab")"}},
        {{{"/devices/1/formats/variable_1", "abs_float_cdab"}},
         {R"(devices[1].formats.variable_1: "abs_float_cdab" is not one of "float_abcd", )"
          R"("float_cdab", "uint32_abcd" or "uint32_cdab")"}},
        {{{"/devices/1/read_commands/0/bytes", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"}},
         {"devices[1].read_commands[0].bytes: 15 bytes; at most 14"}},
        {{{"/devices/1/read_commands/1/bytes", "01  03"}},
         {"devices[1].read_commands[1].bytes: \"01  03\" is not " + kPairs + kOrUnknown}},
        {{{"/monitoring/2/command", "01 0G"}},
         {"monitoring[2].command: \"01 0G\" is not " + kPairs}},
        {{{"/monitoring/2/command", "0103"}}, {"monitoring[2].command: \"0103\" is not " + kPairs}},
        {{{"/monitoring/2/command", "01 03 "}},
         {"monitoring[2].command: \"01 03 \" is not " + kPairs}},
        {{{"/monitoring/0/enabled", "yes"}},
         {"monitoring[0].enabled: \"yes\" is not true or false"}},
        {{{"/monitoring/0/enabled", 1}}, {"monitoring[0].enabled: 1 is not true or false"}},
        {{{"/devices/2/parse_format/address_bits", 10}},
         {"devices[2].parse_format.address_bits: 10 is not in 3..9"}},
        {{{"/devices/2/parse_format/variables/1/read_command", 3}},
         {"devices[2].parse_format.variables[1].read_command: 3 is not in 0..2"}},
        {{{"/devices/2/parse_format/variables/3/start_address", 100}},
         {"devices[2].parse_format.variables[3].start_address: 100 is not in 0..99"}},
        {{{"/devices/2/parse_format/variables/0/length_bytes", 6}},
         {"devices[2].parse_format.variables[0].length_bytes: 6 is not one of 4 or 8" +
          kOrUnknown}},
        {{{"/current_outputs/b/channel", "variable_5"}},
         {R"(current_outputs.b.channel: "variable_5" is not one of "off", "variable_1", )"
          R"("variable_2", "variable_3" or "variable_4")"}},
        {{{"/calibration/a/at_20_ma", 100000}},
         {"calibration.a.at_20_ma: 100000 is not in 0..99999"}},
        {{{"/production/serial_number", 2147483648}},
         {"production.serial_number: 2147483648 is not in 0..2147483647"}},
        {{{"/production/inspector", 1000}}, {"production.inspector: 1000 is not in 0..999"}},
        {{{"/read_at", "yesterday"}},
         {R"(read_at: "yesterday" is not an RFC 3339 date and time ("2024-08-20T14:03:05+02:00"), or "")"}},
        {{{"/read_at", "2023-02-29T10:00:00Z"}},
         {R"(read_at: "2023-02-29T10:00:00Z" is not an RFC 3339 date and time ("2024-08-20T14:03:05+02:00"), or "")"}},
        {{{"/read_at", "2024-08-20 14:03:05Z"}},
         {R"(read_at: "2024-08-20 14:03:05Z" is not an RFC 3339 date and time ("2024-08-20T14:03:05+02:00"), or "")"}},
        {{{"/tool_version", 6}}, {"tool_version: 6 is not a text"}},
        {{{"/module", std::string(60, 'x')}}, {}},  // any text is a module's reply
        {{{"/module", Json::array()}}, {"module: an array is not a text"}},
        {{{"/devices/3/slot", 2}}, {"devices[3].slot: 2 is not 3, the entry's place in the list"}},
        {{{"/monitoring/0/row", 0}},
         {"monitoring[0].row: 0 is not 1, the entry's place in the list"}},
        // Missing and misshapen sections and keys: each reported once, at its own path.
        {{{"/calibration", std::nullopt}}, {"calibration: missing (an object)"}},
        {{{"/devices/0/hart/master", std::nullopt}},
         {R"(devices[0].hart.master: missing (one of "secondary" or "primary"))"}},
        {{{"/devices/4/read_commands/1/bytes", std::nullopt}},
         {"devices[4].read_commands[1].bytes: missing (" + kPairs + kOrUnknown + ")"}},
        {{{"/system", 5}}, {"system: 5 is not an object"}},
        {{{"/system/rs485_a", Json::array()}}, {"system.rs485_a: an array is not an object"}},
        {{{"/devices", Json::object()}}, {"devices: an object is not an array of 5 entries"}},
        {{{"/devices/4", std::nullopt}}, {"devices: 4 entries, not 5"}},
        {{{"/devices/1/parse_format/variables/4", Json::object()}},
         {"devices[1].parse_format.variables: 5 entries, not 4"}},
        {{{"/monitoring/3", "row 4"}}, {"monitoring[3]: \"row 4\" is not an object"}},
        // Every error is reported, in file order.
        {{{"/production", std::nullopt},
          {"/devices/3/hart/preambles", 12},
          {"/system/modbus_slave_address", 0},
          {"/devices/3/hart/enabled", nullptr}},
         {"system.modbus_slave_address: 0 is not in 1..247",
          "devices[3].hart.enabled: null is not true or false",
          "devices[3].hart.preambles: 12 is not in 4..9", "production: missing (an object)"}},
        // A quoted text is cut short.
        {{{"/coefficients/variable_2", std::string(100, '7')}},
         {"coefficients.variable_2: \"" + std::string(40, '7') + "...\" is not " + kCoefficient}},
        // Another format or version is not read key by key.
        {{{"/format", "other-format"}, {"/system", 5}},
         {R"(format: "other-format" is not "kt730-module-configuration")"}},
        {{{"/format", std::nullopt}}, {R"(format: missing ("kt730-module-configuration"))"}},
        {{{"/version", 2}, {"/devices", 5}},
         {"version: 2 is newer than this tool reads (1); a later kt730-config reads it"}},
        {{{"/version", 0}}, {"version: 0 is not 1"}},
        {{{"/version", "1"}}, {"version: \"1\" is not 1"}},
        {{{"/version", 1.0}}, {"version: 1.0 is not 1"}},
        {{{"/version", std::nullopt}}, {"version: missing (1)"}},
    };
    // Failures name the first edit's pointer, which identifies the case.
    for (const Case& c : cases) {
        const std::string text = edited(c.edits);
        const FileReading reading = fromJson(text);
        EXPECT_EQ(reading.errors, c.errors) << c.edits.front().pointer;
        // Errors and a returned configuration never come together, and one of the two is always
        // there.
        EXPECT_EQ(reading.configuration.has_value(), c.errors.empty()) << c.edits.front().pointer;
    }
}

// Text that is no configuration file gets exactly one error and no configuration. Blank-only text
// counts as empty, a non-object top level is named by its kind or value, and a parse failure is
// prefixed with "the file is not JSON", then the line and column, then the parser's own words.
TEST(ConfigFile, TextsThatAreNoConfigurationFileAreRefused) {
    const std::string valid = toJson(simulatorDefaults());
    struct Case {
        std::string what;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"blank", " \n\t\r\n", "the file is empty"},
        {"an array", "[1, 2]", "the file holds an array, not an object"},
        {"a number", "7", "the file holds 7, not an object"},
        // The parser's own words follow where it stopped: the end of the text, or the end of the
        // token it could not take.
        {"cut short", valid.substr(0, valid.find("\n", valid.find("\"version\"")) + 1),
         "the file is not JSON: at line 4, column 1: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {"a missing comma", "{\"format\": \"kt730-module-configuration\"\n\"version\": 1}",
         "the file is not JSON: at line 2, column 9: syntax error while parsing object - "
         "unexpected string literal; expected '}'"},
        {"text after the object", "{} {}",
         "the file is not JSON: at line 1, column 4: syntax error while parsing value - "
         "unexpected '{'; expected end of input"},
        {"bytes that are not UTF-8", "{\"module\": \"\xC3\x28\"}",
         "the file is not JSON: at line 1, column 14: syntax error while parsing value - "
         "invalid string: ill-formed UTF-8 byte; last read: '\"?('"},
    };
    for (const Case& c : cases) {
        const FileReading reading = fromJson(c.text);
        // Exactly one error per case.
        EXPECT_EQ(reading.errors, std::vector<std::string>{c.error}) << c.what;
        EXPECT_FALSE(reading.configuration) << c.what;
    }
}

// The parser keeps the last of two equal keys; a file that says two things about one value is
// refused instead.
TEST(ConfigFile, AKeyNamedTwiceIsRefused) {
    // Two keys are doubled. The first is the first baud in the file, which belongs to rs485_a. The
    // second is the first enabled after "row": 2, which is monitoring[1] because rows count from
    // 1. Each copy goes in front of the original with a blank, so the text stays valid JSON.
    std::string text = toJson(simulatorDefaults());
    const std::string baud = "\"baud\": 9600,";
    text.insert(text.find(baud), baud + " ");
    const std::string enabled = "\"enabled\": false,";
    const auto secondMonitoringRow = text.find("\"row\": 2");
    text.insert(text.find(enabled, secondMonitoringRow), enabled + " ");
    const FileReading reading = fromJson(text);
    // Each repeat is reported at its own path, in file order.
    EXPECT_EQ(reading.errors,
              (std::vector<std::string>{
                  "system.rs485_a.baud: named twice in one object; a key appears once",
                  "monitoring[1].enabled: named twice in one object; a key appears once"}));
    EXPECT_FALSE(reading.configuration);
}

// Unknown keys give warnings, not errors. edited() appends each one at the end of its object, so
// the warnings follow file order and the top-level key comes last; the key with quotes in its name
// is shown escaped.
TEST(ConfigFile, UnknownKeysAreWarnedAboutAndTheFileIsRead) {
    const std::string text = edited({{"/comment", "spare unit"},
                                     {"/devices/1/hart/colour", "blue"},
                                     {"/monitoring/5/note", 1},
                                     {"/calibration/c", Json::object()},
                                     {"/system/rs485_a/\"odd key\"", true}});
    const FileReading reading = fromJson(text);
    EXPECT_TRUE(reading.errors.empty());
    EXPECT_EQ(reading.warnings,
              (std::vector<std::string>{R"(system.rs485_a: unknown key "\"odd key\"" is ignored)",
                                        R"(devices[1].hart: unknown key "colour" is ignored)",
                                        R"(monitoring[5]: unknown key "note" is ignored)",
                                        R"(calibration: unknown key "c" is ignored)",
                                        R"(the top level: unknown key "comment" is ignored)"}));
    ASSERT_TRUE(reading.configuration);
    // Unknown keys change nothing that is read.
    EXPECT_EQ(*reading.configuration, simulatorDefaults());
}

// configurationErrors checks a configuration before it is written, and toJson refuses the same
// configuration with std::invalid_argument. Coded fields are reported by their code and its
// allowed range, since an invalid code has no name in the file; the polling interval is reported
// in steps of 20 ms.
TEST(ConfigFile, AValueTheModuleCannotHoldIsNotWritten) {
    struct Case {
        std::function<void(Configuration&)> change;
        std::string error;
    };
    const Case cases[] = {
        {[](Configuration& c) { c.system.rs485a.baudCode = 8; },
         "system.rs485_a.baud: code 8 is not in 0..7"},
        {[](Configuration& c) { c.system.rs485b.parityCode = -1; },
         "system.rs485_b.parity: code -1 is not in 0..2"},
        {[](Configuration& c) { c.system.pollingInterval = 1000; },
         "system.meter_polling_interval_ms: 1000 steps of 20 ms is not in 0..999"},
        {[](Configuration& c) { c.system.slaveAddress = 0; },
         "system.modbus_slave_address: 0 is not in 1..247"},
        {[](Configuration& c) { c.coefficients.variable1 = "1.0"; },
         "coefficients.variable_1: \"1.0\" is not " + kCoefficient},
        {[](Configuration& c) { c.devices[2].formats[0] = 2; },
         "devices[2].formats.loop_current: code 2 is not in 0..1"},
        {[](Configuration& c) { c.devices[4].readCommands[0].bytes.assign(15, 0); },
         "devices[4].read_commands[0].bytes: 15 bytes; at most 14"},
        {[](Configuration& c) { c.readAt = "now"; },
         R"(read_at: "now" is not an RFC 3339 date and time ("2024-08-20T14:03:05+02:00"), or "")"},
        {[](Configuration& c) { c.production.serialNumber = -1; },
         "production.serial_number: -1 is not in 0..2147483647"},
    };
    for (const Case& c : cases) {
        Configuration configuration = simulatorDefaults();
        c.change(configuration);
        EXPECT_EQ(configurationErrors(configuration), std::vector<std::string>{c.error});
        EXPECT_THROW(toJson(configuration), std::invalid_argument) << c.error;
    }
    // The defaults have no error, so each case's one error comes from its own change.
    EXPECT_TRUE(configurationErrors(simulatorDefaults()).empty());
}

// Each byte that is not valid UTF-8 is written as U+FFFD, encoded as EF BF BD, so two bad bytes
// come back as two replacement characters and the file stays valid JSON.
TEST(ConfigFile, AHeaderTextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    Configuration configuration = simulatorDefaults();
    configuration.identification = "QV:\xFF\xFE";
    const FileReading reading = fromJson(toJson(configuration));
    ASSERT_TRUE(reading.configuration);
    EXPECT_EQ(reading.configuration->identification, "QV:\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kt730::config

namespace kt730::config {
namespace {

// The exact messages for the two input limits.
const std::string kTooDeep =
    "the file nests objects and arrays more than 32 levels deep, far more than a configuration "
    "file does; it is not read";
const std::string kTooLarge =
    "the file is larger than 1024 KiB, far more than a configuration file holds; it is not read";

// Builds levels opening strings, then the inner text, then levels closing strings.
std::string nested(int levels, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// The valid file followed by `blanks` blanks: JSON allows them, so only its size is new.
std::string paddedTo(std::size_t size) {
    // Spaces after the closing brace bring the text to exactly size bytes; size must not be below
    // the valid file's own size.
    std::string text = toJson(simulatorDefaults());
    text.append(size - text.size(), ' ');
    return text;
}

// A file of 50,000 levels once overflowed the stack; a file of 1 MiB of keys took minutes. Each is
// refused with its limit named, or read, below its limit; nothing is built beyond the limit.
TEST(ConfigFile, TheSizeAndNestingLimitsAreRefusedWithTheirMessage) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> errors;  // empty: the file is read
    };
    // The header's object is level 1 and x's value starts level 2, so 31 arrays reach 32 levels
    // and are read, while 40 arrays reach 41 and are refused.
    const std::string header = R"({"format": "kt730-module-configuration", "version": 1, "x": )";
    // The unclosed case is refused for depth, not for syntax, so depth is checked while reading.
    // For size, one byte over the limit is refused and exactly the limit is read.
    const Case cases[] = {
        {"50,000 arrays", nested(50000, "[", "", "]"), {kTooDeep}},
        {"50,000 objects", nested(50000, "{\"a\": ", "1", "}"), {kTooDeep}},
        {"nested inside a configuration", header + nested(40, "[", "", "]") + "}", {kTooDeep}},
        {"cut short inside the nesting", nested(50000, "[", "", ""), {kTooDeep}},
        {"32 levels", header + nested(31, "[", "", "]") + "}", {}},
        {"one byte over the size", paddedTo(kFileSizeLimit + 1), {kTooLarge}},
        {"exactly the size", paddedTo(kFileSizeLimit), {}},
    };
    for (const Case& c : cases) {
        const FileReading reading = fromJson(c.text);
        // A read case may still have other errors, such as the header-only file's missing
        // sections; only the limit messages must be absent.
        if (c.errors.empty()) {
            // Read: whatever else it says, it is not a limit.
            for (const std::string& error : reading.errors) {
                EXPECT_NE(error, kTooDeep) << c.what;
                EXPECT_NE(error, kTooLarge) << c.what;
            }
        } else {
            EXPECT_EQ(reading.errors, c.errors) << c.what;
            EXPECT_FALSE(reading.configuration) << c.what;
        }
    }
    // A file of exactly the limit is read into a full configuration.
    EXPECT_TRUE(fromJson(paddedTo(kFileSizeLimit)).configuration);
}

// A file of thousands of unknown keys or keys named twice is told in a few lines, not thousands.
TEST(ConfigFile, ManyUnknownOrRepeatedKeysAreToldWithHowManyMore) {
    std::string text = toJson(simulatorDefaults());
    // Erasing from the last } removes the closing brace and whatever follows it, so keys can be
    // appended to the top object before it is closed again.
    text.erase(text.rfind('}'));
    std::string extra;
    // 1000 distinct unknown keys, each led by a comma.
    for (int i = 0; i < 1000; ++i) extra += ",\"note_" + std::to_string(i) + "\": 1";
    const FileReading unknown = fromJson(text + extra + "}");
    ASSERT_TRUE(unknown.configuration);
    // 20 warnings are listed and a 21st counts the rest: 1000 - 20 = 980.
    ASSERT_EQ(unknown.warnings.size(), 21u);
    EXPECT_EQ(unknown.warnings.front(), R"(the top level: unknown key "note_0" is ignored)");
    EXPECT_EQ(unknown.warnings.back(), "and 980 more unknown keys are ignored");

    std::string twice;
    // The first "comment" is only unknown and the other 999 are repeats; 20 repeats are listed and
    // 999 - 20 = 979 are counted.
    for (int i = 0; i < 1000; ++i) twice += ",\"comment\": 1";
    const FileReading repeated = fromJson(text + twice + "}");
    // Repeated keys are errors, so no configuration is returned.
    EXPECT_FALSE(repeated.configuration);
    ASSERT_EQ(repeated.errors.size(), 21u);
    EXPECT_EQ(repeated.errors.front(), "comment: named twice in one object; a key appears once");
    EXPECT_EQ(repeated.errors.back(), "and 979 more keys named twice");
}

}  // namespace
}  // namespace kt730::config
