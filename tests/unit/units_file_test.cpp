// The units file of a write to several modules (port → slave address and tag), matched to the
// ports of the command line, and the one summary line each port's write ends in.
#include "config/units_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/port_write_result.h"

namespace kt730::config {
namespace {

// Two spellings of one port: the link under /dev/serial/by-id names /dev/ttyUSB0.
std::string key(const std::string& name) {
    return name == "/dev/serial/by-id/usb-a" ? std::string("/dev/ttyUSB0") : name;
}

// The ports, addresses and tags vectors are parallel and indexed by row. Row k of the reading is
// checked against element k of all three, so each case must give them the same length.
TEST(UnitsFile, GoodFilesGiveTheirRows) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> ports;
        std::vector<int> addresses;
        std::vector<std::string> tags;
    };
    // These texts show what readUnits accepts as one file. Header names may be in any order, any
    // case and padded with blanks. A leading BOM, CR LF endings, blank lines and a missing final
    // line end are all accepted. A doubled quote inside a quoted field becomes one quote, and a
    // missing tag column gives empty tags.
    const Case cases[] = {
        {"header and two rows",
         "port,slave_address,tag\n/dev/ttyUSB0,11,pump-1\n/dev/ttyUSB1,12,\n",
         {"/dev/ttyUSB0", "/dev/ttyUSB1"},
         {11, 12},
         {"pump-1", ""}},
        {"columns in another order, no tag, CR LF, BOM, blank lines and blanks",
         "\xEF\xBB\xBFSlave_Address , PORT\r\n\r\n 247 , /dev/ttyUSB0 "
         "\r\n1,tcp://10.0.0.5:4001\r\n",
         {"/dev/ttyUSB0", "tcp://10.0.0.5:4001"},
         {247, 1},
         {"", ""}},
        {"quoted fields, a comma and a quote inside",
         "port,tag,slave_address\n\"/dev/ttyUSB0\","
         "\"pump \"\"A\"\", north\",5\n",
         {"/dev/ttyUSB0"},
         {5},
         {"pump \"A\", north"}},
        {"no line end at the end",
         "port,slave_address\n/dev/ttyUSB0,9",
         {"/dev/ttyUSB0"},
         {9},
         {""}},
    };
    for (const Case& c : cases) {
        const UnitsReading reading = readUnits(c.text, key);
        // The streamed front() is evaluated only when the assertion fails, so errors is then
        // non-empty and front() is valid.
        ASSERT_TRUE(reading.errors.empty()) << c.name << ": " << reading.errors.front();
        // ASSERT stops this case's checks before rows[k] could be indexed past the end when the
        // counts differ.
        ASSERT_EQ(reading.rows.size(), c.ports.size()) << c.name;
        for (std::size_t k = 0; k < c.ports.size(); ++k) {
            EXPECT_EQ(reading.rows[k].port, c.ports[k]) << c.name;
            EXPECT_EQ(reading.rows[k].slaveAddress, c.addresses[k]) << c.name;
            EXPECT_EQ(reading.rows[k].tag, c.tags[k]) << c.name;
        }
    }
}

TEST(UnitsFile, BadFilesSayWhereAndWhy) {
    struct Case {
        std::string text;
        std::string message;  // found among the errors
    };
    const Case cases[] = {
        {"", "the file is empty: it needs a header line"},
        {"\n  \n", "the file is empty"},
        {"port,slave_address\n", "the file names no module"},
        {"port,address\n/dev/ttyUSB0,3\n", "line 1: unknown column 'address'"},
        {"port,tag\n/dev/ttyUSB0,x\n",
         "line 1: the header must name the columns port and slave_address"},
        {"port,port,slave_address\n", "line 1: the column port is named twice"},
        {"/dev/ttyUSB0,3\n", "line 1: unknown column '/dev/ttyUSB0'"},
        {"port,slave_address\n/dev/ttyUSB0,0\n",
         "line 2: slave_address '0' is not a whole number "
         "in 1..247"},
        {"port,slave_address\n/dev/ttyUSB0,248\n", "line 2: slave_address '248'"},
        {"port,slave_address\n/dev/ttyUSB0,-3\n", "line 2: slave_address '-3'"},
        {"port,slave_address\n/dev/ttyUSB0,0x10\n", "line 2: slave_address '0x10'"},
        {"port,slave_address\n/dev/ttyUSB0,00011\n", "line 2: slave_address '00011'"},
        {"port,slave_address\n/dev/ttyUSB0,\n", "line 2: slave_address ''"},
        {"port,slave_address\n,4\n", "line 2: the port is empty"},
        {"port,slave_address\n/dev/ttyUSB0\n", "line 2: 1 field, but the header has 2"},
        {"port,slave_address\n/dev/ttyUSB0,1,x\n", "line 2: 3 fields, but the header has 2"},
        {"port,slave_address\n\"/dev/ttyUSB0,1\n", "line 2: a quoted field is not closed"},
        {"port,slave_address\n\"/dev/ttyUSB0\"x,1\n", "line 2: text after a quoted field"},
        {"port,slave_address,tag\n/dev/ttyUSB0,1,a\tb\n", "line 2: the tag holds a control"},
        {"port,slave_address,tag\n/dev/ttyUSB0,1," + std::string(65, 't') + "\n",
         "line 2: the tag is longer than 64 characters"},
        {"port,slave_address\n/dev/ttyUSB0,1\n\n/dev/ttyUSB0,2\n",
         "line 4: the port /dev/ttyUSB0 is already on line 2"},
        {"port,slave_address\n/dev/ttyUSB0,1\n/dev/serial/by-id/usb-a,2\n",
         "line 3: the port /dev/serial/by-id/usb-a is already on line 2"},
        {"port,slave_address\n/dev/" + std::string(260, 'p') + ",1\n",
         "line 2: the port is longer than 256 characters"},
        // A long or broken field is not repeated in the message.
        {"port,slave_address\n/dev/ttyUSB0," + std::string(40, '9') + "\n",
         "line 2: slave_address '...' is not a whole number"},
        {"port,slave_address\n/dev/ttyUSB0,1\x01\n", "line 2: slave_address '...'"},
        {"port,slave\x1b_address\n", "line 1: unknown column '...'"},
        {"port,slave_address\n" + std::string(kUnitsFileSizeLimit, 'x'),
         "the file is larger than 64 KiB"},
    };
    for (const Case& c : cases) {
        const UnitsReading reading = readUnits(c.text, key);
        EXPECT_TRUE(reading.rows.empty()) << c.message;
        bool found = false;
        // find(...) == 0 is the prefix test: the message must begin the error, not merely occur in
        // it.
        for (const std::string& e : reading.errors) found = found || e.find(c.message) == 0;
        EXPECT_TRUE(found) << "expected '" << c.message << "' among: "
                           << (reading.errors.empty() ? "(none)" : reading.errors.front());
    }
}

// Thirty rows, each with address 300 (outside 1..247), give thirty errors. The reading keeps
// twenty and appends one line counting the other ten, so 21 entries in all. All thirty are still
// counted, not dropped after the first fault.
TEST(UnitsFile, ManyFaultsAreCutShortAndEveryRowIsStillChecked) {
    std::string text = "port,slave_address\n";
    for (int k = 0; k < 30; ++k) text += "/dev/ttyUSB" + std::to_string(k) + ",300\n";
    const UnitsReading reading = readUnits(text, key);
    ASSERT_EQ(reading.errors.size(), 21u);
    EXPECT_EQ(reading.errors.back(), "and 10 more errors");
}

// Two ports sharing slave address 5 still give both rows and no error. The only trace is one
// warning, and it names the later line (3) and the earlier port and line (2).
TEST(UnitsFile, OneAddressForTwoModulesIsAWarningOnly) {
    const UnitsReading reading =
        readUnits("port,slave_address\n/dev/ttyUSB0,5\n/dev/ttyUSB1,5\n", key);
    EXPECT_TRUE(reading.errors.empty());
    EXPECT_EQ(reading.rows.size(), 2u);
    ASSERT_EQ(reading.warnings.size(), 1u);
    EXPECT_EQ(reading.warnings.front().find("line 3: slave address 5 is also given to /dev/ttyUSB0 "
                                            "on line 2"),
              0u);
}

TEST(UnitsFile, RowsMatchThePortsInTheirOrder) {
    const std::vector<UnitRow> rows = {{"/dev/ttyUSB1", 12, "b", 2},
                                       {"/dev/serial/by-id/usb-a", 11, "a", 3}};
    const UnitsMatch good = matchUnits(rows, {"/dev/ttyUSB0", "/dev/ttyUSB1"}, key);
    ASSERT_TRUE(good.errors.empty());
    ASSERT_EQ(good.rows.size(), 2u);
    EXPECT_EQ(good.rows[0].slaveAddress, 11);  // the link names /dev/ttyUSB0
    EXPECT_EQ(good.rows[1].slaveAddress, 12);

    // Here /dev/ttyUSB7 has no row, and the link row matches no listed port. Both faults are
    // reported, the missing port first, and no rows are returned.
    const UnitsMatch bad = matchUnits(rows, {"/dev/ttyUSB1", "/dev/ttyUSB7"}, key);
    EXPECT_TRUE(bad.rows.empty());
    const std::vector<std::string> expected = {
        "the port /dev/ttyUSB7 has no line in the units file",
        "line 3: the port /dev/serial/by-id/usb-a is not among the --port options"};
    EXPECT_EQ(bad.errors, expected);
}

// Every case copies base, whose plan holds 12 commands, and changes only what its outcome needs.
// summaryLine puts the tag and slave address in brackets after the port only when they are set.
// The second case, with neither set, starts with "/dev/ttyUSB1:".
TEST(PortWriteSummary, OneLinePerOutcome) {
    PortWriteResult base;
    base.port = "/dev/ttyUSB1";
    base.plan.resize(12);
    struct Case {
        PortWriteResult result;
        std::string line;
    };
    std::vector<Case> cases;
    {
        PortWriteResult r = base;
        r.tag = "pump-2";
        r.slaveAddress = 12;
        r.outcome = PortOutcome::Written;
        r.written = 12;
        r.readBack = ReadBack::Whole;
        cases.push_back({r,
                         "/dev/ttyUSB1 [pump-2, slave address 12]: written; 12 settings "
                         "written; read back"});
    }
    {
        PortWriteResult r = base;
        r.outcome = PortOutcome::Written;
        r.written = 12;
        r.confirmedByReading = 2;
        // An unclear read-back with confirmedByReading 2 reports those 2 as read back and says the
        // rest were not.
        r.readBack = ReadBack::Unclear;
        cases.push_back({r,
                         "/dev/ttyUSB1: written; 12 settings written; 2 read back (their "
                         "answers were unclear), the rest not read back"});
    }
    {
        PortWriteResult r = base;
        r.outcome = PortOutcome::Failed;
        // With 3 written out of a 12-command plan, the line says "3 of 12". The failure text is
        // then appended after "not read back; " unchanged.
        r.written = 3;
        r.failure = "value formats (DFOT2): the module refused it, answering 'ERR'";
        cases.push_back({r,
                         "/dev/ttyUSB1: failed; 3 of 12 settings written; not read back; value "
                         "formats (DFOT2): the module refused it, answering 'ERR'"});
    }
    {
        PortWriteResult r = base;
        r.plan.clear();
        r.outcome = PortOutcome::Unreachable;
        // The multi-line failure is folded into one line. Each blank-line break becomes ". ", and
        // the final newline is dropped without adding a second period. For example, "...serial
        // port\n\n/dev/ttyUSB1..." becomes "...serial port. /dev/ttyUSB1...".
        r.failure =
            "Error opening serial port\n\n/dev/ttyUSB1: No such file\n\nPorts present now: "
            "/dev/ttyS0.\n";
        cases.push_back({r,
                         "/dev/ttyUSB1: unreachable; nothing written; Error opening serial "
                         "port. /dev/ttyUSB1: No such file. Ports present now: /dev/ttyS0."});
    }
    {
        PortWriteResult r = base;
        r.plan.clear();
        // An empty plan with outcome Unchanged reads "nothing written" and explains that the
        // module already holds these settings.
        r.outcome = PortOutcome::Unchanged;
        cases.push_back({r,
                         "/dev/ttyUSB1: unchanged; nothing written; the module already holds "
                         "these settings"});
    }
    {
        PortWriteResult r = base;
        // The plan (1 command) and changes (3 settings) are counted separately, because several
        // differing settings can go out in one set command.
        r.plan.resize(1);
        r.changes.resize(3);
        r.outcome = PortOutcome::Differs;
        cases.push_back({r,
                         "/dev/ttyUSB1: differs; 3 settings differ, to be written with 1 set "
                         "command; nothing sent"});
    }
    // Each line is compared whole, so any change in wording, punctuation or order breaks the test.
    for (const Case& c : cases) EXPECT_EQ(summaryLine(c.result), c.line);
}

}  // namespace
}  // namespace kt730::config
