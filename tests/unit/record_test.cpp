// The commissioning record's content: the JSON a program reads, the HTML a customer opens (every
// text of it escaped), the check's verdict per variable, and the format chosen by the name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "record/commissioning_record.h"
#include "record/record_format.h"
#include "record/record_html.h"
#include "record/record_job.h"
#include "record/record_json.h"

namespace kt730::record {
namespace {

using Json = config::schema::Json;

// Builds a scan entry for an instrument that answered. The HTML test expects these fixed numbers
// shown as "38 (0x26)", "6 (0x06)" and "66051", so changing them here means changing those
// expected cells.
find::ScanEntry instrument(int address, const char* tag) {
    find::ScanEntry e;
    e.address = address;
    e.manufacturer = 0x26;
    e.deviceType = 6;
    e.deviceId = 66051;
    e.preambles = 5;
    e.tag = tag;
    return e;
}

// A record with every part: a write of two settings, read back, two instruments, a check of two
// slots of which one could not run.
CommissioningRecord fullRecord() {
    CommissioningRecord r;
    r.madeAt = "2026-03-04T10:11:12+01:00";
    r.toolVersion = "6.0.0";
    // The port, baud rate and parity text. The JSON test reads baud 19200 and parity "even" from
    // here, and the HTML test expects them joined as "/dev/ttyUSB0 at 19200 baud, parity even".
    r.line = {"/dev/ttyUSB0", 19200, "even"};
    // Quotes and angle brackets: the JSON must keep them as given, while the HTML must escape
    // them.
    r.engineer.site = "Pump station \"North\" <B>";
    r.engineer.tag = "FT-101";
    r.engineer.engineer = "A. Engineer";
    r.asFound.identification = "QV:KT730-T-B-2,V1.00";
    // The identity's rs485_a baud and the as-found row system.rs485_a.baud are both expected as
    // 19200, so they come from this code, not from the line above.
    r.asFound.system.rs485a.baudCode = 4;  // 19200
    // An unknown serial number becomes null in the JSON and "unknown" in the HTML settings table.
    r.asFound.production.serialNumber = std::nullopt;
    // The second entry starts default-constructed. Marking it Garbled makes the JSON give it
    // answer "garbled" and leave out its manufacturer key.
    r.instruments = std::vector<find::ScanEntry>{instrument(0, "FT-101"), {}};
    r.instruments->back().address = 3;
    r.instruments->back().kind = find::ScanEntry::Kind::Garbled;
    Check check;
    check.rounds = 5;
    // The relative part is a fraction. 0.005 is written as relative_percent 0.5 in the JSON and as
    // "0.02 + 0.5 % of the value" in the HTML.
    check.tolerance = {0.02, 0.005};
    CheckedSlot good{0, 0, {}, {}};
    // Five rounds read and none differing. Against the check's five rounds, the HTML shows this as
    // "5 of 5" followed by "0".
    good.variables.push_back({"PV", "m3/h", 5, 0, 12.5, 12.5, CheckResult::Pass});
    // A NaN last HART value cannot be a JSON number, so the JSON test expects last_hart to be null
    // for this variable.
    good.variables.push_back(
        {"SV", "°C", 5, 0, std::numeric_limits<double>::quiet_NaN(), 21.0, CheckResult::Pass});
    check.slotChecks.push_back(good);
    // A slot with a problem text and no variables did not run. That alone turns the whole check's
    // result to "fail", though the other slot passed.
    check.slotChecks.push_back({2, 2, {}, "no instrument answered at polling address 2"});
    r.check = check;
    // The target starts as a copy of the as-found settings, so exactly the two settings changed
    // below differ.
    config::Configuration target = r.asFound;
    // The change row expects "1000" as found and "2000" in the file for
    // system.meter_polling_interval_ms. So the record converts this stored value to milliseconds
    // rather than printing 100.
    target.system.pollingInterval = 100;
    target.coefficients.variable1 = "2.500";
    WriteRecord w;
    w.file = "site/pump.json";
    w.target = target;
    // With default options both differences are allowed, which is why the JSON test finds two
    // changes.
    w.changes = plannedChanges(r.asFound, target, {});
    // As-left equal to the target means the read-back matched the file, so the HTML row shows 2000
    // in both the file and as-left columns.
    w.asLeft = target;
    w.written = 2;
    w.verdict = WriteVerdict::Written;
    w.message = "wrote 2 settings and read them back";
    r.write = w;
    return r;
}

// Searches a JSON array of row objects for the first one whose "path" equals the given path. It
// returns a pointer into the list, valid while the list lives, or nullptr when none matches. Each
// item must have a "path" key, since at() is used.
const Json* findByPath(const Json& list, const std::string& path) {
    for (const Json& item : list) {
        if (item.at("path") == path) return &item;
    }
    return nullptr;
}

// The key list is compared in order. It holds only if recordJson writes these twelve keys in this
// order and Json keeps insertion order.
TEST(RecordJson, HoldsEveryPartByName) {
    const CommissioningRecord record = fullRecord();
    const std::string text = recordJson(record);
    // The text must end in a newline before it is parsed.
    ASSERT_EQ(text.back(), '\n');
    const Json json = Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "made_at", "tool_version",
                                              "module", "line", "engineer", "identity", "as_found",
                                              "instruments", "check", "write"}));
    EXPECT_EQ(json["format"], "kt730-commissioning-record");
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["made_at"], "2026-03-04T10:11:12+01:00");
    EXPECT_EQ(json["module"], "QV:KT730-T-B-2,V1.00");
    EXPECT_EQ(json["line"]["baud"], 19200);
    EXPECT_EQ(json["line"]["parity"], "even");
    // The engineer's fields as given; one not given is null.
    EXPECT_EQ(json["engineer"]["site"], "Pump station \"North\" <B>");
    // The note is never set in fullRecord, so it stands as null rather than an empty string.
    EXPECT_TRUE(json["engineer"]["note"].is_null());
    EXPECT_EQ(json["identity"]["rs485_a"]["baud"], 19200);
    EXPECT_TRUE(json["identity"]["serial_number"].is_null());  // unknown

    // Every setting but the header's, by the configuration file's path, value and unit.
    EXPECT_EQ(json["as_found"].size(), settingRows(record.asFound).size());
    const Json* baud = findByPath(json["as_found"], "system.rs485_a.baud");
    ASSERT_NE(baud, nullptr);
    // An as_found value is a JSON number, whereas the change rows below hold their values as
    // strings.
    EXPECT_EQ((*baud)["value"], 19200);
    EXPECT_EQ((*baud)["unit"], "baud");
    EXPECT_EQ((*baud)["section"], "identity and line");
    const Json* polling = findByPath(json["as_found"], "system.meter_polling_interval_ms");
    ASSERT_NE(polling, nullptr);
    // The default configuration's polling interval reads as 1000 ms.
    EXPECT_EQ((*polling)["value"], 1000);
    EXPECT_EQ((*polling)["unit"], "ms");
    // Header fields such as read_at and the devices' slot numbers are not settings and get no row.
    EXPECT_EQ(findByPath(json["as_found"], "read_at"), nullptr);
    EXPECT_EQ(findByPath(json["as_found"], "devices[0].slot"), nullptr);

    ASSERT_EQ(json["instruments"].size(), 2U);
    EXPECT_EQ(json["instruments"][0]["tag"], "FT-101");
    EXPECT_EQ(json["instruments"][0]["manufacturer"], 0x26);
    EXPECT_EQ(json["instruments"][1]["answer"], "garbled");
    EXPECT_FALSE(json["instruments"][1].contains("manufacturer"));

    const Json& check = json["check"];
    EXPECT_EQ(check["rounds"], 5);
    EXPECT_DOUBLE_EQ(check["tolerance"]["absolute"].get<double>(), 0.02);
    EXPECT_DOUBLE_EQ(check["tolerance"]["relative_percent"].get<double>(), 0.5);
    // The overall result fails because the second slot has a problem, even though every variable
    // of the first slot passed.
    EXPECT_EQ(check["result"], "fail");  // slot 2 could not be checked
    EXPECT_EQ(check["slots"][0]["result"], "pass");
    EXPECT_EQ(check["slots"][0]["variables"][0]["result"], "pass");
    EXPECT_TRUE(check["slots"][0]["variables"][1]["last_hart"].is_null());  // NaN
    EXPECT_EQ(check["slots"][1]["problem"], "no instrument answered at polling address 2");

    const Json& write = json["write"];
    EXPECT_EQ(write["file"], "site/pump.json");
    ASSERT_EQ(write["changes"].size(), 2U);
    const Json* change = findByPath(write["changes"], "system.meter_polling_interval_ms");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ((*change)["as_found"], "1000");
    EXPECT_EQ((*change)["in_file"], "2000");
    EXPECT_EQ((*change)["as_left"], "2000");
    EXPECT_EQ((*change)["unit"], "ms");
    EXPECT_EQ(write["settings_written"], 2);
    // as_left holds the full row list, like as_found, not only the changed settings.
    EXPECT_EQ(write["as_left"].size(), json["as_found"].size());
    EXPECT_EQ(write["verdict"]["result"], "written");
    EXPECT_EQ(write["verdict"]["message"], "wrote 2 settings and read them back");
}

// A default record has no instruments, check or write, and each of them is written as null.
TEST(RecordJson, APlainRecordHasNoOptionalPartsAndBadBytesStillMakeJson) {
    CommissioningRecord record;
    // The length is given explicitly so that all ten bytes, including the invalid 0xFF, are kept.
    record.asFound.identification = std::string("QV:KT730\xFF\x01", 10);
    record.engineer.note = "line one\nline two";
    const Json json = Json::parse(recordJson(record));
    EXPECT_TRUE(json["instruments"].is_null());
    EXPECT_TRUE(json["check"].is_null());
    EXPECT_TRUE(json["write"].is_null());
    // The invalid byte becomes the UTF-8 replacement character, while the control byte 0x01 stays
    // in the JSON string. The HTML escaping below replaces control bytes instead.
    EXPECT_EQ(json["module"], "QV:KT730\xEF\xBF\xBD\x01");
    EXPECT_EQ(json["engineer"]["note"], "line one\nline two");
}

// In the cases, a truncated three-byte sequence and an overlong two-byte form each give one
// replacement per byte. Bell and delete are replaced too, while valid multibyte text passes
// unchanged.
TEST(RecordHtml, EveryTextIsEscaped) {
    struct Case {
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"Tom & \"Jerry\" 'x'", "Tom &amp; &quot;Jerry&quot; &#39;x&#39;"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"bell \x07 and del \x7F", "bell \xEF\xBF\xBD and del \xEF\xBF\xBD"},
        {"°C – ok", "°C – ok"},
    };
    // On a failure the input is printed, so the failing case can be told apart.
    for (const Case& c : cases) EXPECT_EQ(escapeHtml(c.given), c.shown) << c.given;

    CommissioningRecord record = fullRecord();
    record.engineer.site = "<img src=x onerror=alert(1)>";
    record.engineer.engineer = "\"><script>x()</script>";
    record.engineer.note = "first <b>line</b>\nsecond line";
    record.instruments->front().tag = "<i>TAG";
    record.asFound.identification = "<module>";
    // Both HTML targets must escape the same way.
    for (const HtmlTarget target : {HtmlTarget::Browser, HtmlTarget::Pages}) {
        const std::string html = recordHtml(record, target);
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("<img"), std::string::npos);
        EXPECT_EQ(html.find("<b>line"), std::string::npos);
        EXPECT_EQ(html.find("<i>TAG"), std::string::npos);
        EXPECT_EQ(html.find("<module>"), std::string::npos);
        EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
        // The newline shows as <br> after the escaped markup, so line breaks are added after
        // escaping and are not themselves escaped.
        EXPECT_NE(html.find("first &lt;b&gt;line&lt;/b&gt;<br>second line"), std::string::npos);
        EXPECT_NE(html.find("&lt;i&gt;TAG"), std::string::npos);
    }
}

TEST(RecordHtml, OneSelfContainedFileWithEveryPart) {
    const std::string html = recordHtml(fullRecord());
    // rfind with start position 0 only matches at the very beginning, so this tests that the file
    // starts with the doctype.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("<style>"), std::string::npos);
    // Nothing fetched from elsewhere.
    for (const char* outside : {"<link", "<script", "src=", "http://", "https://", "url("}) {
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    }
    // A change row has five cells: path, as found, in file, as left, unit. Device slot 3 appears
    // twice because the write recorded an as-left configuration.
    for (const char* part :
         {"<h1>Commissioning record of a write</h1>", "<td>2026-03-04T10:11:12+01:00</td>",
          "<td>QV:KT730-T-B-2,V1.00</td>", "<td>/dev/ttyUSB0 at 19200 baud, parity even</td>",
          "<td>system.meter_polling_interval_ms</td><td>1000</td><td>2000</td><td>2000</td>"
          "<td>ms</td>",
          "<td>written: wrote 2 settings and read them back</td>",
          "<td>0</td><td>instrument</td><td>38 (0x26)</td><td>6 (0x06)</td><td>66051</td>"
          "<td>FT-101</td>",
          "HART against Modbus check: fail", "0.02 + 0.5 % of the value",
          "<td>PV</td><td>m3/h</td><td>pass</td><td>5 of 5</td><td>0</td><td>12.5</td>",
          "Could not be checked: no instrument answered at polling address 2",
          "Device slot 3 (as found)", "Device slot 3 (as left)",
          "<td>production.serial_number</td><td>unknown</td>"}) {
        EXPECT_NE(html.find(part), std::string::npos) << part;
    }
    // Each table's title and column heads are head rows, repeated on a new page.
    EXPECT_NE(html.find("<thead><tr><th class=\"title\" colspan=\"3\" align=\"left\">System (as "
                        "found)</th></tr><tr><th>Setting</th><th>Value</th><th>Unit</th></tr>"
                        "</thead>"),
              std::string::npos);
}

// Only the last ending counts, in any letter case. A name that is only the ending, a trailing
// slash, "-" or an empty path chooses nothing.
TEST(RecordFormat, TheEndingChoosesTheFormat) {
    struct Case {
        const char* path;
        std::optional<RecordFormat> format;
    };
    const Case cases[] = {
        {"record.json", RecordFormat::Json},
        {"dir/Record.PDF", RecordFormat::Pdf},
        {"r.html", RecordFormat::Html},
        {"r.HTM", RecordFormat::Html},
        {"r.txt", std::nullopt},
        {"r.pdf.bak", std::nullopt},
        {".pdf", std::nullopt},
        {"-", std::nullopt},
        {"r.json/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(formatOf(c.path), c.format) << c.path;
    EXPECT_EQ(unknownFormatMessage("r.txt"),
              "'r.txt' does not end in .pdf, .html or .json, which choose the record's format");
}

// The unit comes from the path's last part: a _ms, _s or _bytes ending, or "baud". A path with
// none of these, as at_4_ma, has an empty unit.
TEST(RecordRows, UnitsAsTheFileNamesThem) {
    struct Case {
        const char* path;
        const char* unit;
    };
    const Case cases[] = {
        {"system.rs485_a.baud", "baud"},
        {"system.rs485_a.response_time_ms", "ms"},
        {"devices[1].hart.buffer_clear_time_s", "s"},
        {"devices[1].parse_format.variables[0].length_bytes", "bytes"},
        {"devices[1].hart.preambles", ""},
        {"calibration.a.at_4_ma", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(unitOf(c.path), c.unit) << c.path;
}

// Each setting changed in the target belongs to one kind of section, and the write options decide
// which of them may be planned.
TEST(RecordRows, ChangesAreThoseTheWriteMayMake) {
    config::Configuration before;
    config::Configuration target;
    target.system.slaveAddress = 9;            // the line: only with the identity
    target.outputs[0].calibration20mA = 4100;  // only with the calibration
    target.devices[2].preambles = 7;           // a device slot
    target.production.serialNumber = 5;        // never
    const auto paths = [](const std::vector<config::Difference>& changes) {
        std::vector<std::string> out;
        for (const auto& d : changes) out.push_back(d.path);
        return out;
    };
    // With default options only the device slot change is planned. The line and calibration
    // changes wait for their options.
    config::WriteOptions plain;
    EXPECT_EQ(paths(plannedChanges(before, target, plain)),
              std::vector<std::string>{"devices[2].hart.preambles"});
    config::WriteOptions all;
    all.includeIdentity = true;
    all.includeCalibration = true;
    // The expected order is line, device, calibration. The serial number never appears, even with
    // both options set.
    EXPECT_EQ(paths(plannedChanges(before, target, all)),
              (std::vector<std::string>{"system.modbus_slave_address", "devices[2].hart.preambles",
                                        "calibration.a.at_20_ma"}));
    // only narrows the allowed changes further to the line section, even with both options set.
    all.only = {config::SectionKind::Line};
    EXPECT_EQ(paths(plannedChanges(before, target, all)),
              std::vector<std::string>{"system.modbus_slave_address"});
}

// The verdict of a write's record from what the write did, and what it records as left.
TEST(RecordOfAWrite, TheVerdictFollowsTheOutcome) {
    // The file differs from the as-found settings in the polling interval alone, so a differing
    // case plans exactly one change.
    config::Configuration found;
    config::Configuration file = found;
    file.system.pollingInterval = 100;
    struct Case {
        const char* name;
        bool dryRun;
        bool succeeded;
        bool differs;
        std::size_t written;
        bool readBack;
        WriteVerdict verdict;
        bool leftAsFound;
    };
    // Each case's fields are: name, dryRun, succeeded, differs, written, readBack, expected
    // verdict, leftAsFound. A write not read back is still Written. With nothing differing the
    // record is Unchanged and as-left is the as-found configuration even without a read-back.
    const Case cases[] = {
        {"written", false, true, true, 1, true, WriteVerdict::Written, false},
        {"not read back", false, true, true, 1, false, WriteVerdict::Written, false},
        {"nothing differs", false, true, false, 0, false, WriteVerdict::Unchanged, true},
        {"refused", false, false, true, 0, false, WriteVerdict::Failed, false},
        {"dry run", true, true, true, 0, false, WriteVerdict::DryRun, false},
    };
    for (const Case& c : cases) {
        config::WriteAccount account;
        account.file = "pump.json";
        account.target = c.differs ? file : found;
        account.dryRun = c.dryRun;
        account.line = {"/dev/ttyUSB1", 19200, Parity::Even};
        account.before = found;
        // after is set only when the settings were read back, so asLeft otherwise depends on
        // whether anything differed.
        if (c.readBack) account.after = file;
        account.written = c.written;
        account.succeeded = c.succeeded;
        account.message = c.name;
        const auto record = writeRecordOf(account, "2026-03-04T10:11:12Z", "6.0.0");
        ASSERT_TRUE(record) << c.name;
        ASSERT_TRUE(record->write) << c.name;
        EXPECT_EQ(record->write->verdict, c.verdict) << c.name;
        EXPECT_EQ(record->write->changes.size(), c.differs ? 1U : 0U) << c.name;
        EXPECT_EQ(record->write->asLeft.has_value(), c.readBack || c.leftAsFound) << c.name;
        if (c.leftAsFound) {
            EXPECT_EQ(*record->write->asLeft, found) << c.name;
        }
        // The account's Parity::Even is recorded as the text "even".
        EXPECT_EQ(record->line.parity, "even");
        EXPECT_EQ(record->madeAt, "2026-03-04T10:11:12Z");
    }
    // A write that never read the module has nothing to record.
    config::WriteAccount unread;
    // A default account has no before configuration, so writeRecordOf gives no record at all.
    EXPECT_FALSE(writeRecordOf(unread, "", ""));
}

// Rounds of both sources, series HART then Modbus for Current, PV .. QV.
trend::Round round(std::vector<std::optional<double>> values, std::vector<bool> differs) {
    // The round's first member is left default-constructed. values holds a pair for each variable,
    // HART first, and differs holds one flag for each variable.
    return {{}, std::move(values), std::move(differs)};
}

TEST(RecordCheck, EachVariableIsJudgedOverItsRounds) {
    CheckedSlot slot{1, 1, {}, {}};
    const std::optional<double> none;
    // Current read both ways each round; PV differs in the second; SV's Modbus value missing
    // once; TV never from HART; QV agrees.
    addRound(slot, round({4.0, 4.0, 1.0, 1.0, 2.0, 2.0, none, 3.0, 5.0, 5.0},
                         {false, false, false, false, false}));
    addRound(slot, round({4.0, 4.0, 1.0, 1.5, 2.0, none, none, 3.0, 5.0, 5.0},
                         {false, true, false, false, false}));
    addRound(slot, round({4.0, 4.0, 1.0, 1.0, 2.0, 2.0, none, 3.0, 5.0, 5.0},
                         {false, false, false, false, false}));
    // 3 is the number of rounds expected, which is why SV's two complete rounds fall short.
    judge(slot, 3);
    ASSERT_EQ(slot.variables.size(), 5U);
    const std::vector<std::pair<const char*, CheckResult>> expected{
        {"Current", CheckResult::Pass}, {"PV", CheckResult::Fail}, {"SV", CheckResult::Incomplete},
        {"TV", CheckResult::NotRead},   {"QV", CheckResult::Pass},
    };
    for (std::size_t v = 0; v < expected.size(); ++v) {
        EXPECT_EQ(slot.variables[v].name, expected[v].first);
        EXPECT_EQ(slot.variables[v].result, expected[v].second) << expected[v].first;
    }
    EXPECT_EQ(slot.variables[1].roundsDiffering, 1);
    EXPECT_EQ(slot.variables[2].roundsRead, 2);
    EXPECT_EQ(slot.variables[3].lastModbus, 3.0);
    // The slot fails because at least one variable did not pass.
    EXPECT_FALSE(slot.passed());

    // A check passes only when every slot ran and passed; with no slot it has shown nothing.
    CheckedSlot good{0, 0, {}, {}};
    addRound(good, round({4.0, 4.0, 1.0, 1.0, 2.0, 2.0, 3.0, 3.0, 5.0, 5.0},
                         {false, false, false, false, false}));
    judge(good, 1);
    Check check;
    // A check with no slots has shown nothing, so it does not pass.
    EXPECT_FALSE(check.passed());
    check.slotChecks = {good};
    EXPECT_TRUE(check.passed());
    check.slotChecks.push_back({2, 2, {}, "no instrument"});
    EXPECT_FALSE(check.passed());
}

}  // namespace
}  // namespace kt730::record
