// Preset states: the same for the same seed on every platform, spread over
// every setting's whole range, and each one a state that the module's own
// commands can build: read through the queries and written back with set and
// factory commands into a fresh module, it comes out the same.
#include "preset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "command_language.hpp"
#include "test_support.hpp"

namespace kt730sim {
namespace {

using test::fieldAt;
using test::findMarker;

// One set of process values, taken at time 0, is passed to every command here, so the replies
// depend only on the module state.
const ProcessValues kLive = processValuesAt(0.0);

std::string query(ModuleState& state, std::string_view text) {
    return runCommand(toBytes(text), state, kLive);
}

// A missing marker is recorded as a test failure that shows the whole reply. The empty string
// returned then lets the caller go on building commands, and the final state comparison fails too.
std::string field(const std::string& reply, std::string_view marker, std::size_t offset,
                  std::size_t length) {
    const auto f = fieldAt(reply, marker, offset, length);
    EXPECT_TRUE(f) << marker << " at " << offset << " in " << reply;
    return f.value_or("");
}

// Reads two hex digits at every third character and skips the separator. For example, "65 F8 15"
// gives 0x65, 0xF8, 0x15. Any text that is not hex makes std::stoi throw.
Bytes fromHexPairs(const std::string& text) {
    Bytes b;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        b.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return b;
}

// "e<cc," followed by the bytes, from a reply that shows enable at `at`,
// count at at+2 and hex pairs from at+5.
Bytes rawCommand(const std::string& head, const std::string& reply, std::string_view marker,
                 std::size_t at) {
    // The offsets count from the marker's first character. With "RCAD1:1<12,65 F8 ..." and `at` 6,
    // enable is "1", count is "12", and the hex runs from offset 11 for 3*12-1 = 35 characters.
    // The command becomes "head1<12," followed by the 12 raw bytes.
    const std::string enable = field(reply, marker, at, 1);
    const std::string count = field(reply, marker, at + 2, 2);
    const std::size_t n = static_cast<std::size_t>(std::stoi(count));
    Bytes command = toBytes(head + enable + "<" + count + ",");
    // With a count of 0 there are no hex pairs to read. Also, 3*n-1 would wrap around in size_t.
    if (n > 0) {
        const Bytes raw = fromHexPairs(field(reply, marker, at + 5, 3 * n - 1));
        command.insert(command.end(), raw.begin(), raw.end());
    }
    return command;
}

// What a configuration tool does to copy a module: query everything, take
// each value from where it stands in the replies, and turn it into the
// command that sets it.
std::vector<Bytes> copyCommands(ModuleState source) {
    std::vector<Bytes> out;
    auto add = [&](const std::string& text) { out.push_back(toBytes(text)); };

    // Every QX value is cut at a fixed offset from its marker. For example, "BA1:52," with offset
    // 4 and length 2 gives "52".
    const std::string qx = query(source, "QQQ#QX#");
    add("QQS#BA1:" + field(qx, "BA1:", 4, 2) + "#");
    add("QQS#BA2:" + field(qx, "BA2:", 4, 2) + "#");
    add("QQS#MD:" + field(qx, "MD:", 3, 1) + "#");
    add("QQS#ADR:" + field(qx, "ADR:", 4, 3) + "#");
    add("QQS#XY1:" + field(qx, "XY1:", 4, 1) + "#");
    add("QQS#XY2:" + field(qx, "XY2:", 4, 1) + "#");
    add("QQS#JTM:" + field(qx, "JTM:", 4, 3) + "#");
    // The reply holds both base addresses after one marker, "AADR:05192,07813". Offset 5 gives the
    // A address and offset 11 gives the B address.
    add("QQS#AADR:" + field(qx, "AADR", 5, 5) + "#");
    add("QQS#BADR:" + field(qx, "AADR", 11, 5) + "#");
    // The serial number has no fixed width, so it is cut from just after "SN:" up to the comma
    // before "JZ:". In "SN:873137822,JZ:427" that gives "873137822". It is written back with the
    // factory command, together with the three-digit JZ value.
    const auto sn = findMarker(qx, "SN:");
    const auto jz = findMarker(qx, "JZ:");
    EXPECT_TRUE(sn && jz) << qx;
    if (sn && jz) {
        add("KVRTNB#PCBSN:" + qx.substr(*sn + 3, *jz - 1 - (*sn + 3)) + "," +
            field(qx, "JZ:", 3, 3) + "#");
    }

    for (int n = 0; n < kDeviceSlots; ++n) {
        const std::string slot = std::to_string(n);
        const std::string qq = query(source, "QQQ#QQ" + slot + "#");
        // FMW and FMU are copied only once, from slot 0's reply. The other fields are copied for
        // each slot.
        if (n == 0) {
            add("QQS#FMW:" + field(qq, "FMW:", 4, 1) + "," + field(qq, "FMW:", 6, 5) + "#");
            add("QQS#FMU:" + field(qq, "FMU:", 4, 5) + "," + field(qq, "FMU:", 10, 5) + "," +
                field(qq, "FMU:", 16, 5) + "#");
        }
        add("QQS#HART" + slot + ":" + field(qq, "HART?:", 6, 12) + "#");
        add("QQS#DFOT" + slot + ":" + field(qq, "DFO?:", 5, 5) + "#");
        add("QQS#MDBS" + slot + ":" + field(qq, "ZDY?:", 5, 21) + "#");
        // Each slot has two read commands. Each one shows enable, count and hex bytes at offset 7,
        // the layout that rawCommand expects.
        out.push_back(rawCommand("QQS#CAMD" + slot + "1:", qq, "CAMD?1:", 7));
        out.push_back(rawCommand("QQS#CAMD" + slot + "2:", qq, "CAMD?2:", 7));
    }

    // Each command string row is read with RCAD and written back with WCAD, starting from row 1.
    for (int row = 1; row <= kCommandStrings; ++row) {
        const std::string r = std::to_string(row);
        const std::string rcad = query(source, "QQQ#RCAD0" + r + "#");
        out.push_back(rawCommand("QQS#WCAD0" + r + ":", rcad, "RCAD?:", 6));
    }

    const std::string qx2 = query(source, "QQQ#QX2#");
    // Each of the two output settings holds one digit at offset 5 and two five-character values at
    // 7 and 13. They are written back with the factory command.
    for (const char* marker : {"IA01:", "IB01:"}) {
        add(std::string("KVRTNB#") + marker + field(qx2, marker, 5, 1) + "," +
            field(qx2, marker, 7, 5) + "," + field(qx2, marker, 13, 5) + "#");
    }
    return out;
}

TEST(Preset, EverySettingCopiesThroughTheCommandLanguage) {
    // The seeds include 0, 2^31 and the largest uint32_t, so the seed's full width is exercised.
    // The copy starts from the default state, so any setting the commands cannot reach shows up as
    // a mismatch.
    for (const std::uint32_t seed : {0U, 1U, 2U, 7U, 4242U, 65536U, 2147483648U, 4294967295U}) {
        SCOPED_TRACE(seed);
        const ModuleState preset = presetModuleState(seed);
        ModuleState copy = defaultModuleState();
        for (const Bytes& command : copyCommands(preset)) {
            // Only the first three characters are checked, because a set command's answer is "OK "
            // followed by the command's name.
            EXPECT_EQ(runCommand(command, copy, kLive).substr(0, 3), "OK ") << toText(command);
        }
        EXPECT_EQ(copy, preset);
    }
}

// A seed must give the same module everywhere and in every release. The
// first draws of seed 1 follow from the generator's published output
// (1791095845, 4282876139, 3093770124, 4005303368, 491263, 550290313 ...):
// baud code 5, parity 2, response time 0, base address 5192, then RS485B.
TEST(Preset, SeedGivesAFixedModule) {
    struct Case {
        std::uint32_t seed;
        const char* system;
        const char* commandString1;
    };
    const Case cases[] = {
        {1,
         "QX:BA1:52,BA2:71,MD:2,ADR:117,XY1:0,XY2:5,JTM:248,AADR:05192,07813,SN:873137822,JZ:427",
         "RCAD1:1<12,65 F8 15 28 4D DB B1 71 2F CD A8 CE"},
        {4294967295U,
         "QX:BA1:30,BA2:41,MD:2,ADR:162,XY1:2,XY2:4,JTM:287,AADR:44103,00506,SN:883173388,JZ:456",
         "RCAD1:0<05,77 3A 39 50 98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        const ModuleState state = presetModuleState(c.seed);
        EXPECT_EQ(systemReply(state), c.system);
        EXPECT_EQ(commandStringReply(state, 1), c.commandString1);
        // A second call with the same seed must give an equal state, so presetModuleState carries
        // nothing over from earlier calls.
        EXPECT_EQ(presetModuleState(c.seed), state);
    }
}

TEST(Preset, DifferentSeedsGiveDifferentModules) {
    std::vector<ModuleState> seen;
    // Each state is compared with all earlier ones, which is quadratic but only 64 by 64. The
    // failure names the first seed that repeats an earlier module.
    for (std::uint32_t seed = 0; seed < 64; ++seed) {
        const ModuleState state = presetModuleState(seed);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), state), 0) << "seed " << seed;
        seen.push_back(state);
    }
    EXPECT_NE(presetModuleState(0), presetModuleState(4294967295U));
}

// Over many seeds each setting reaches both ends of what the commands accept
// (wide ranges: their outer tenths), and never leaves it.
TEST(Preset, ValuesSpreadOverTheirWholeRange) {
    using Values = std::vector<long long>;
    // Holds the inclusive bounds the commands accept for one setting, and a function that collects
    // every value of that setting from a state.
    struct Range {
        const char* name;
        std::function<Values(const ModuleState&)> values;
        long long low;
        long long high;
    };
    // Turns a collector that works on one slot into one that works on a whole state, by running it
    // on every slot in order.
    auto perSlot = [](auto get) {
        return [get](const ModuleState& s) {
            Values v;
            for (const DeviceSlot& slot : s.slots) get(slot, v);
            return v;
        };
    };
    // Gives the position of the decimal point in a coefficient's text, or -1 when there is none.
    // For example, "1.000" gives 1 and "12.50" gives 2.
    auto pointAt = [](const std::string& c) {
        const auto p = c.find('.');
        return p == std::string::npos ? -1LL : static_cast<long long>(p);
    };
    const std::vector<Range> ranges = {
        {"baud",
         [](const ModuleState& s) {
             return Values{s.rs485a.baudCode, s.rs485b.baudCode};
         },
         0, 7},
        {"parity",
         [](const ModuleState& s) {
             return Values{s.rs485a.parityCode, s.rs485b.parityCode};
         },
         0, 2},
        {"response time",
         [](const ModuleState& s) {
             return Values{s.rs485a.responseTime, s.rs485b.responseTime};
         },
         0, 5},
        {"base address",
         [](const ModuleState& s) {
             return Values{s.rs485a.baseAddress, s.rs485b.baseAddress};
         },
         0, 65535},
        {"slave address", [](const ModuleState& s) { return Values{s.slaveAddress}; }, 1, 247},
        {"mode", [](const ModuleState& s) { return Values{s.operationMode}; }, 0, 4},
        {"polling interval", [](const ModuleState& s) { return Values{s.pollingInterval}; }, 0,
         999},
        {"slot enabled", perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.enabled); }), 0,
         1},
        {"master role", perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.masterRole); }),
         0, 1},
        {"meter type", perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.meterType); }), 0,
         19},
        {"preambles", perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.preambles); }), 4,
         9},
        {"clear time",
         perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.bufferClearTime); }), 0, 999},
        {"current format",
         perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.formats[0]); }), 0, 1},
        {"variable 1 format",
         perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.formats[1]); }), 0, 3},
        {"variables 2-4 formats", perSlot([](const DeviceSlot& d, Values& v) {
             v.insert(v.end(), d.formats.begin() + 2, d.formats.end());
         }),
         0, 4},
        {"read command enabled", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& rc : d.readCommands) v.push_back(rc.enabled);
         }),
         0, 1},
        {"read command length", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& rc : d.readCommands)
                 v.push_back(static_cast<long long>(rc.bytes.size()));
         }),
         0, 14},
        {"read command bytes", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& rc : d.readCommands)
                 v.insert(v.end(), rc.bytes.begin(), rc.bytes.end());
         }),
         0, 255},
        {"address bits",
         perSlot([](const DeviceSlot& d, Values& v) { v.push_back(d.addressBits); }), 3, 9},
        {"parse read command", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& f : d.parse) v.push_back(f.readCommand);
         }),
         0, 2},
        {"parse start", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& f : d.parse) v.push_back(f.startAddress);
         }),
         0, 99},
        {"parse length", perSlot([](const DeviceSlot& d, Values& v) {
             for (const auto& f : d.parse) v.push_back(f.length);
         }),
         0, 1},
        {"variable 1 mode", [](const ModuleState& s) { return Values{s.variable1Mode}; }, 0, 3},
        {"coefficient point (-1: none)",
         [pointAt](const ModuleState& s) {
             Values v{pointAt(s.variable1Coefficient)};
             for (const auto& c : s.coefficients) v.push_back(pointAt(c));
             return v;
         },
         -1, 4},
        {"command string enabled",
         [](const ModuleState& s) {
             Values v;
             for (const auto& cs : s.commandStrings) v.push_back(cs.enabled);
             return v;
         },
         0, 1},
        {"command string length",
         [](const ModuleState& s) {
             Values v;
             for (const auto& cs : s.commandStrings)
                 v.push_back(static_cast<long long>(cs.bytes.size()));
             return v;
         },
         0, 14},
        {"output channel",
         [](const ModuleState& s) {
             return Values{s.outputs[0].channel, s.outputs[1].channel};
         },
         0, 4},
        {"calibration",
         [](const ModuleState& s) {
             Values v;
             for (const auto& o : s.outputs) v.insert(v.end(), {o.cal4mA, o.cal20mA});
             return v;
         },
         0, 99999},
        {"serial number", [](const ModuleState& s) { return Values{s.pcbSerial}; }, 0, 2147483647},
        {"inspector", [](const ModuleState& s) { return Values{s.inspector}; }, 0, 999},
    };
    // The 400 seeds are spaced 7919 apart, from 0 to 3,159,681. None of these products overflows
    // uint32_t.
    std::vector<ModuleState> states;
    for (std::uint32_t seed = 0; seed < 400; ++seed)
        states.push_back(presetModuleState(seed * 7919U));
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.name);
        // Each tracker starts at the opposite bound, so the first value in range replaces both.
        long long low = r.high;
        long long high = r.low;
        for (const ModuleState& s : states) {
            for (const long long v : r.values(s)) {
                // An ASSERT ends the whole test at the first value out of range, and SCOPED_TRACE
                // names the setting.
                ASSERT_GE(v, r.low);
                ASSERT_LE(v, r.high);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        // Ranges at least 100 wide only need to reach their outer tenth. For base address, 0 to
        // 65535 gives a slack of 6553, so the minimum must be at most 6553 and the maximum at
        // least 58982. Narrower ranges must hit both ends exactly, for example baud codes 0 and 7.
        const long long slack = (r.high - r.low) >= 100 ? (r.high - r.low) / 10 : 0;
        EXPECT_LE(low, r.low + slack);
        EXPECT_GE(high, r.high - slack);
    }
}

}  // namespace
}  // namespace kt730sim
