// The Modbus configuration tab in the window: its controls and start state, the device change
// with the port open and closed, the HART address choosing the device, the parameter query and
// its reply, the meter type choice and every set command of the tab with its exact bytes.
// Expected bytes are worked out by hand from the command layouts.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <string>
#include <vector>

#include "link/engine.h"
#include "support/control_state.h"
#include "support/window_fixture.h"

using kt730::testing::compareStates;
using kt730::testing::controlState;
using kt730::testing::controlStates;
using kt730::testing::enclosingGroup;
using kt730::testing::itemTexts;
using kt730::testing::labelTexts;
using kt730::testing::WindowFixture;
using namespace std::string_literals;
using Shown = std::vector<std::string>;

namespace {

// Marks a row whose control is not a list. It is -2 because -1 is a real current index (a list
// with no item chosen), so the test can return before the list checks without mixing up the two
// cases.
constexpr int kNotAList = -2;
// The request code the engine holds while a parameter query is pending. commandSendsItsBytes also
// expects timeout kind 2 with this code and kind 3 with any other code.
constexpr int kDeviceQuery = 301;
// The request code left pending by every set command; text rows use it unless they pass another
// code.
constexpr int kSetRequest = 200;

// The module's answer for slot 0 with its factory settings, but meter type 0 (custom).
const std::string kCustomReply =
    "QQ0:FMW:2,0.005;FMU:1.100,1.200,1.300;HART0:1,0,00,6,120;DFO0:10234;"
    "ZDY0:7,1051,2090,2131,0000;MD:2;CAMD01:1<03,02 0A 1F;CAMD02:0<01,0B";

// A control's state as one text (see controlState).
QString state(WindowFixture& f, const QString& name) {
    // The fixture looks controls up by object name, so the name is converted to Latin-1 first. The
    // text follows controlState's format: for lists it is "index|text", for example "3|Device 3".
    return controlState(*f.get<QWidget>(name.toLatin1().constData()));
}

// Checks "Name=state" pairs; a list state is "index|text".
void expect(WindowFixture& f, const QStringList& states) {
    // Both sides of the comparison are built as "name = state", so a failure names the control
    // that differed, not just two bare values.
    for (const QString& s : states) {
        const QString name = s.section('=', 0, 0);
        // section('=', 1) keeps everything after the first '=', so an expected state that itself
        // holds '=' still compares whole.
        QCOMPARE(name + " = " + state(f, name), s.section('=', 0, 0) + " = " + s.section('=', 1));
    }
}

// Everything a device change or a reply could touch, on this tab and on the system tab.
const QStringList kWatched = {
    "ComboBox41", "ComboBox6",  "ComboBox16", "ComboBox17", "ComboBox34", "Edit1",      "FAMOUT1",
    "FAMOUT3",    "FAMOUT5",    "FAMOUT7",    "FAMOUT9",    "Label19",    "Label24",    "Label27",
    "Label28",    "Label29",    "Label68",    "HLabel1",    "HLabel2",    "ComboBox28", "Edit4",
    "ComboBox29", "Edit5",      "RADCOM1",    "READADR1",   "READLG1",    "RADCOM7",    "READADR7",
    "READLG7",    "ComboBox15", "ComboBox18", "Beilv",      "xishu2",     "xishu3",     "xishu4",
    "ComboBox14", "GroupBox13", "Edit18",     "Edit19",     "Edit20",     "ComboBox7",  "RS485ADY",
    "RS485BDY",   "ComboBox2",  "ComboBox4",  "ComboBox8",  "ComboBox9",  "Edit14",     "Edit6"};

// Fills the tab from a custom meter's reply, with the port open, so a later step has something
// to clear or to keep.
void fillFromReply(WindowFixture& f) {
    // The query goes out first so the engine has a pending device query that the reply can answer.
    // The reply sets up slot 0 with meter type 0, so the custom group stays shown.
    f.click("Button31");
    f.reply(kCustomReply);
    // An empty message list means every section of the reply parsed without an error box.
    QCOMPARE(f.messages.shown, Shown{});
}

// Button1 opens the port. The check makes sure later device changes take the open-port path, which
// clears the controls and sends a query.
void openPort(WindowFixture& f) {
    f.click("Button1");
    QVERIFY(f.window.portOpen());
}

}  // namespace

// Every test builds its own WindowFixture, so no control state, write or pending request carries
// over from one row to the next.
class ModbusTabTest : public QObject {
    Q_OBJECT

  private slots:
    // ---- Controls and start state ----

    void controlsStartAsTheWindowDescribesThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");  // objectName of the enclosing group box
        QTest::addColumn<QString>("label");  // a label standing in the same group
        QTest::addColumn<QString>("text");   // caption, field text or list text at start
        // -1 means a list with no current item; kNotAList means the control is no list at all.
        QTest::addColumn<int>("index");      // list item index at start
        QTest::addColumn<QStringList>("items");

        // Each item's number prefix equals its index, and the meter type digits in commands and
        // replies go by that index. For example, choosing item 12 sends "12", and a reply with
        // "05" selects "5)Siemens MAG5000".
        const QStringList meters{"0)Custom Meter",
                                 "1)Universal Meter",
                                 "2)Krohne IFC070 Gas Flow Meter",
                                 "3)Krohne IFC300 Current Meter",
                                 "4)Krohne IFC090 Meter",
                                 "5)Siemens MAG5000",
                                 "6)Siemens FUS010(FUS060)",
                                 "7)Siemens MASS600",
                                 "8)ABB FIX100 Flow Meter",
                                 "9)ABB FMT200 Gas Flow Meter",
                                 "10)MP3 Target Flow Meter",
                                 "11)HT56 Metal Rotor Flow Meter",
                                 "12)F56 Series Metal Rotor Flow Meter",
                                 "13)3051AMV Multivariable Transmitter",
                                 "14)Sierra Vortex Flow Meter",
                                 "15)Yokogawa Vortex Flow Meter",
                                 "16)Emerson Zirconia",
                                 "17)E+H_FU090",
                                 "18)EJX910 ",
                                 "19)Toshiba Electromagnetic Flow Meter"};
        // The format lists nest: the current format offers two items, Variable_1 offers four, and
        // Variables 2 to 4 offer all five.
        const QStringList floats{"0 IEE754 (FF4 FF3 FF2 FF1)", "1 IEE754 (FF2 FF1 FF4 FF3)"};
        const QStringList ints =
            floats + QStringList{"2 Uint32 (FF4 FF3 FF2 FF1)", "3 Uint32 (FF2 FF1 FF4 FF3)"};
        const QStringList all = ints + QStringList{"4 绝对值  (FF2 FF1 FF4 FF3)"};
        const QStringList onOff{"0 Close", "1 Open"};
        const QStringList commands{"0 Not analytic", "1 Read Command 1", "2 Read Command 2"};
        const QStringList lengths{"4-bit", "8-bit"};
        // The row is named after the control itself, so a failing row points straight at the
        // control.
        auto row = [](const char* name, const char* group, const QString& label,
                      const QString& text, int index, const QStringList& items) {
            QTest::newRow(name) << name << group << label << text << index << items;
        };
        // A non-list row has no items and index kNotAList, so the test stops after the text and
        // button checks.
        auto plain = [&row](const char* name, const char* group, const QString& label,
                            const QString& text) { row(name, group, label, text, kNotAList, {}); };

        // The device list starts at item 0. Most other lists start with no item chosen, which is
        // why several set commands are refused at start.
        row("ComboBox41", "GroupBox3", "Meter ID:", "Device 0", 0,
            {"Device 0", "Device 1", "Device 2", "Device 3", "Device 4"});
        row("ComboBox6", "GroupBox3", "Enable:", "", -1, {"Close", "Open"});
        row("ComboBox16", "GroupBox3", "Decive Mode:", "Master Device", -1,
            {"Secondary Master Device", "Master Device"});
        row("ComboBox17", "GroupBox3", "Meter Type:", "0)Custom Meter", 0, meters);
        row("ComboBox34", "GroupBox3", "Preamble Length:", "4", 0, {"4", "5", "6", "7", "8", "9"});
        // Edit1 starts empty, and that is why pressing Button10 at start gives the integer
        // conversion error.
        plain("Edit1", "GroupBox3", "Buffer Clear Time:", "");
        plain("Label59", "GroupBox3", "", "S");
        plain("Button10", "GroupBox3", "", "Set");
        plain("Label68", "GroupBox3", "", "Current(RTU_ADR)");
        plain("Label69", "GroupBox3", "", "Variable_1(RTU_ADR)");
        plain("Label70", "GroupBox3", "", "Variable_2(RTU_ADR)");
        plain("Label71", "GroupBox3", "", "Variable_3(RTU_ADR)");
        plain("Label72", "GroupBox3", "", "Variable_4(RTU_ADR)");
        // At start the register labels show device 0's addresses, 40001 to 40009 in steps of two,
        // with a colon. An open-port device change rewrites them without the colon, and device 3
        // gives 40031 to 40039.
        plain("Label19", "GroupBox3", "", "40001:");
        plain("Label24", "GroupBox3", "", "40003:");
        plain("Label27", "GroupBox3", "", "40005:");
        plain("Label28", "GroupBox3", "", "40007:");
        plain("Label29", "GroupBox3", "", "40009:");
        row("FAMOUT1", "GroupBox3", "Current(RTU_ADR)", "", -1, floats);
        row("FAMOUT3", "GroupBox3", "Variable_1(RTU_ADR)", "", -1, ints);
        row("FAMOUT5", "GroupBox3", "Variable_2(RTU_ADR)", "", -1, all);
        row("FAMOUT7", "GroupBox3", "Variable_3(RTU_ADR)", "", -1, all);
        row("FAMOUT9", "GroupBox3", "Variable_4(RTU_ADR)", "", -1, all);
        plain("Button21", "GroupBox3", "", "Set");
        // The five HLabel value labels all start at "00000".
        for (const char* name : {"HLabel1", "HLabel2", "HLabel3", "HLabel4", "HLabel5"}) {
            plain(name, "GroupBox3", "", "00000");
        }

        row("ComboBox28", "GroupBox13", "Read Meter Command 1:", "", -1, onOff);
        plain("Edit4", "GroupBox13", "Read Meter Command 1:", "");
        plain("Button17", "GroupBox13", "", "Set");
        row("ComboBox29", "GroupBox13", "Read Meter Command 2:", "", -1, onOff);
        plain("Edit5", "GroupBox13", "Read Meter Command 2:", "");
        plain("Button18", "GroupBox13", "", "Set");
        // The four variable rows of GroupBox16 use the odd-numbered names 1, 3, 5 and 7.
        // Variable_2's start-address field is READADR3.
        const char* const variables[] = {
            "Variable_1:", "Variable_2:", "Variable_3:", "Variable_4:"};
        const char* const radcom[] = {"RADCOM1", "RADCOM3", "RADCOM5", "RADCOM7"};
        const char* const readadr[] = {"READADR1", "READADR3", "READADR5", "READADR7"};
        const char* const readlg[] = {"READLG1", "READLG3", "READLG5", "READLG7"};
        for (int k = 0; k < 4; ++k) {
            row(radcom[k], "GroupBox16", variables[k], "", -1, commands);
            plain(readadr[k], "GroupBox16", "Data Start Address", "");
            row(readlg[k], "GroupBox16", "Data Length", "", -1, lengths);
        }
        plain("Label23", "GroupBox16", "", "Read Command No.");
        // The address-bits list is the only list in GroupBox16 that starts with an item chosen:
        // index 5, "8".
        row("ComboBox15", "GroupBox16", "Address Bits (Data Length):", "8", 5,
            {"3", "4", "5", "6", "7", "8", "9"});
        plain("Button12", "GroupBox16", "", "Set");

        // The list shows "0 Close" as text, yet its index is -1. An editable list can hold text
        // with no item chosen, and Button2 at start is refused for exactly this reason.
        row("ComboBox18", "GroupBox17", "Coefficient:", "0 Close", -1,
            {"0 Close", "1 Variable_1 M3/S-->M3/H", "2 Variable_1 Apply Coefficient",
             "3 Variable_1 Apply Coefficient*100"});
        // These defaults are five characters long, which matches the five-character rule that
        // Button2 and Button19 apply.
        plain("Beilv", "GroupBox17", "Coefficient:", "0.001");
        plain("Button2", "GroupBox17", "", "Set");
        plain("xishu2", "GroupBox23", "variable 2 coefficient", "1.000");
        plain("xishu3", "GroupBox23", "variable 3 coefficient", "1.000");
        plain("xishu4", "GroupBox23", "variable 4 coefficient", "1.000");
        plain("Button19", "GroupBox23", "", "Set");

        // The query button stands in no group, so its group column is empty and matches the empty
        // string that the test uses for a null enclosing group.
        plain("Button31", "", "", "MODBUS Parameter Query");
        row("ComboBox14", "GroupBox11", "", "", -1,
            {"Transparent Mode", "MODBUS Single Meter Operation Mode",
             "MODBUS Multi-Slave Operation Mode"});
        plain("Button22", "GroupBox11", "", "Set");
        // The test address starts at "001". A device change empties it, even when the slave
        // address is already empty.
        plain("Edit18", "GroupBox19", "MODBUS Slave Address:", "001");
        plain("Edit22", "GroupBox12", "Converted Value:", "");
    }
    void controlsStartAsTheWindowDescribesThem() {
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(QStringList, items);
        WindowFixture f;
        auto* control = f.get<QWidget>(name.toLatin1().constData());
        // Every control in the table has to lie on the Modbus page, TabSheet3, and not on any
        // other tab.
        QVERIFY(f.get<QWidget>("TabSheet3")->isAncestorOf(control));

        QGroupBox* box = enclosingGroup(*control);
        // A control that is in no group box compares as an empty group name.
        QCOMPARE(box != nullptr ? box->objectName() : QString(), group);
        if (!label.isEmpty()) {
            // The label only has to stand somewhere in the same group box, not right next to the
            // control.
            const QStringList labels = labelTexts(*box);
            QVERIFY2(labels.contains(label), qPrintable(labels.join(" / ")));
        }
        // section('|', -1) takes the text after the last '|'. For lists this drops the index; a
        // state without '|' comes back whole.
        QCOMPARE(state(f, name).section('|', -1), text);
        // Every button on the tab starts enabled.
        if (auto* button = qobject_cast<QPushButton*>(control)) QVERIFY(button->isEnabled());
        if (index == kNotAList) return;

        auto* list = qobject_cast<QComboBox*>(control);
        QVERIFY(list != nullptr);
        QCOMPARE(itemTexts(*list), items);
        // For a list, the items and the current index must both match the table exactly.
        QCOMPARE(list->currentIndex(), index);
        // The meter type is a fixed list that shows sixteen items when dropped down; every other
        // list takes typed text too.
        QCOMPARE(list->isEditable(), name != "ComboBox17");
        // The check on visible items applies to the meter type list alone.
        if (name == "ComboBox17") QCOMPARE(list->maxVisibleItems(), 16);
    }

    void theGroupsStandInTheirPlaces() {
        WindowFixture f;
        QWidget* page = f.get<QWidget>("TabSheet3");
        // The groups stand in the page's grid (which the window may have put in a scroll area).
        QWidget* grid = page->findChild<QLayout*>("tabGrid")->parentWidget();
        // The grid's widget is either the page itself or a widget inside it, such as a scroll
        // area's content.
        QVERIFY(page == grid || page->isAncestorOf(grid));
        for (const char* group : {"GroupBox3", "GroupBox13", "GroupBox17", "GroupBox23",
                                  "GroupBox11", "GroupBox19", "GroupBox12"}) {
            QCOMPARE(f.get<QWidget>(group)->parentWidget(), grid);
        }
        // GroupBox16 sits inside GroupBox13, so hiding the custom group for a non-custom meter
        // also hides the parse controls.
        QCOMPARE(f.get<QWidget>("GroupBox16")->parentWidget(), f.get<QWidget>("GroupBox13"));
        // The custom group starts shown, because the meter type starts at 0, the custom meter.
        QVERIFY(!f.get<QWidget>("GroupBox13")->isHidden());
        // "&&" shows one "&" rather than marking a shortcut.
        QCOMPARE(f.get<QGroupBox>("GroupBox13")->title(),
                 QString("Custom HART Command && Parsing"));
        // These two groups stand without a title.
        QCOMPARE(f.get<QGroupBox>("GroupBox3")->title(), QString());
        QCOMPARE(f.get<QGroupBox>("GroupBox23")->title(), QString());
        // The test's address field lives in the test group alone.
        QCOMPARE(page->findChildren<QLineEdit*>("Edit18").size(), 1);
        // No GroupBox2 lies anywhere on this page.
        QVERIFY(page->findChild<QWidget*>("GroupBox2") == nullptr);
    }

    // ---- Commands ----

    void commandSendsItsBytes_data() {
        QTest::addColumn<QString>("control");     // what the engineer presses
        // "=" types text into a field or an editable list; "#" chooses an item by its index.
        QTest::addColumn<QStringList>("inputs");  // "Name=typed text" or "Name#chosen item"
        QTest::addColumn<QByteArray>("bytes");    // written; empty when refused
        QTest::addColumn<QString>("shown");       // Edit8; empty when refused
        QTest::addColumn<QString>("message");     // the message or error box when refused
        QTest::addColumn<int>("code");            // the request code then pending

        auto text = [](const char* row, const char* control, const QStringList& inputs,
                       const QByteArray& bytes, int code = kSetRequest) {
            // The shown text is the written bytes read as Latin-1, because these commands hold
            // printable characters only.
            QTest::newRow(row) << control << inputs << bytes << QString::fromLatin1(bytes)
                               << QString() << code;
        };
        // These commands carry raw bytes. Edit8 shows each byte as two upper-case hex digits and a
        // blank, and that includes a blank after the last byte.
        auto hex = [](const char* row, const char* control, const QStringList& inputs,
                      const std::string& bytes, const char* shown) {
            QTest::newRow(row) << control << inputs << QByteArray::fromStdString(bytes) << shown
                               << QString() << kSetRequest;
        };
        auto refused = [](const char* row, const char* control, const QStringList& inputs,
                          const char* message) {
            // A refused command writes nothing, so its row holds no bytes and a pending code of 0.
            QTest::newRow(row) << control << inputs << QByteArray() << QString() << message << 0;
        };

        // Without an open port a device choice only moves the list, so these choices only set
        // the device character.
        text("query at start", "Button31", {}, "QQQ#QQ0#", kDeviceQuery);
        // The port is closed here, so choosing device 4 only moves the list; the query's device
        // character still follows the list, giving "QQ4".
        text("query of device 4", "Button31", {"ComboBox41#4"}, "QQQ#QQ4#", kDeviceQuery);

        // At start Edit1 is empty, and the time's conversion error comes before any list check.
        // Row 380 shows that once the time parses, the Enable list is checked next.
        refused("device parameters at start", "Button10", {}, "'' is not a valid integer value.");
        refused("device parameters typed time only", "Button10", {"Edit1=60"},
                "Enable has no item chosen; choose one from its list.");
        // Traced: device 0, Enable item 1, mode item 1, meter item 12, preamble item 1 which is
        // "5", and the time 60 padded to three digits, giving "HART0:1,1,12,5,060".
        text("device parameters chosen", "Button10",
             {"ComboBox6#1", "ComboBox16#1", "ComboBox17#12", "ComboBox34#1", "Edit1=60"},
             "QQS#HART0:1,1,12,5,060#");
        // Traced: device 2, Enable 0, mode 0, meter 19, preamble item 5 which is "9", and the time
        // 7 padded to "007".
        text("device parameters of device 2, meter 19, 7 s", "Button10",
             {"ComboBox41#2", "ComboBox6#0", "ComboBox16#0", "ComboBox17#19", "ComboBox34#5",
              "Edit1=7"},
             "QQS#HART2:0,0,19,9,007#");
        // Typing "Master" into the editable mode list drops the chosen item, even though item 1
        // was chosen before. The time 999 passes, so 999 is inside the range.
        refused("device parameters typed role", "Button10",
                {"ComboBox6#1", "ComboBox16#1", "ComboBox16=Master", "Edit1=999"},
                "Decive Mode has no item chosen; choose one from its list.");
        // 1000 is one past the top of the 0 to 999 range.
        refused("device parameters time 1000", "Button10", {"Edit1=1000"},
                "Buffer Clear Time must be from 0 to 999, not '1000'.");
        // A trailing blank makes the time fail integer conversion, not the range check.
        refused("device parameters time with a blank", "Button10", {"Edit1=60 "},
                "'60 ' is not a valid integer value.");

        refused("value formats at start", "Button21", {},
                "Current value format has no item chosen; choose one from its list.");
        // Traced: device 3 and the formats chosen for FAMOUT1 to FAMOUT9 (1, 3, 4, 0, 2) give
        // "DFOT3:13402", one digit per list.
        text("value formats chosen", "Button21",
             {"ComboBox41#3", "FAMOUT1#1", "FAMOUT3#3", "FAMOUT5#4", "FAMOUT7#0", "FAMOUT9#2"},
             "QQS#DFOT3:13402#");

        // Traced: "01" is device 0 with command 1, then the on/off index 1. Six typed pairs give
        // the count "06" in two decimal digits, and the six raw bytes follow the comma.
        hex("read command 1", "Button17", {"ComboBox28#1", "Edit4=01 03 00 00 00 0A"},
            "QQS#CAMD01:1<06,\x01\x03\x00\x00\x00\x0A"s,
            "51 51 53 23 43 41 4D 44 30 31 3A 31 3C 30 36 2C 01 03 00 00 00 0A ");
        // The trailing blank is accepted here. The s suffix keeps the two zero bytes inside the
        // expected string.
        hex("read command 1 of zero bytes, with a last blank", "Button17",
            {"ComboBox28#1", "Edit4=00 00 "}, "QQS#CAMD01:1<02,\0\0"s,
            "51 51 53 23 43 41 4D 44 30 31 3A 31 3C 30 32 2C 00 00 ");
        // "12" is device 1 with command 2. Fifteen pairs are typed, but fourteen bytes and the
        // count "14" are sent; the last pair, 0F, is left out.
        hex("read command 2, fifteen pairs", "Button18",
            {"ComboBox41#1", "ComboBox29#0", "Edit5=01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"},
            "QQS#CAMD12:0<14,\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E"s,
            "51 51 53 23 43 41 4D 44 31 32 3A 30 3C 31 34 2C 01 02 03 04 05 06 07 08 09 0A 0B "
            "0C 0D 0E ");
        // Typed bytes are not enough on their own; the on/off list for command 2 must have an item
        // chosen.
        refused("read command 2, no selection", "Button18", {"ComboBox41#1", "Edit5=01 02"},
                "Read Meter Command 2 has no item chosen; choose one from its list.");
        // Pairs that are not separated by blanks, and an empty field (row 417), both get the "NO
        // SPACK" box.
        refused("read command without blanks", "Button17", {"Edit4=01-03"}, "NO SPACK");
        refused("read command empty", "Button18", {}, "NO SPACK");
        // The lower-case "0a" is refused with the box text "Data eeore!".
        refused("read command in lower case", "Button18", {"Edit5=01 0a"}, "Data eeore!");

        refused("parse format at start", "Button12", {}, "'' is not a valid integer value.");
        // Traced: the address-bits item 5 gives "8". Each variable then adds its command index, a
        // two-digit start address and its length index, so Variable_1 gives 1, 05, 1, which is
        // "1051", and Variable_2 gives "2090".
        text("parse format of device 1", "Button12",
             {"ComboBox41#1", "ComboBox15#5", "RADCOM1#1", "READADR1=5", "READLG1#1", "RADCOM3#2",
              "READADR3=9", "READLG3#0", "RADCOM5#2", "READADR5=13", "READLG5#0", "RADCOM7#2",
              "READADR7=17", "READLG7#0"},
             "QQS#MDBS1:8,1051,2090,2130,2170#");
        // Typed text in the editable address-bits list leaves no item chosen. Start address 99
        // passes, so 99 is the top of the range.
        refused("parse format, nothing chosen", "Button12",
                {"ComboBox15=8 bits", "READADR1=1", "READADR3=99", "READADR5=0", "READADR7=0"},
                "Address Bits (Data Length) has no item chosen; choose one from its list.");
        // 120 fails first, so READADR5's -5 is never reached: checking stops at the first bad
        // field. READADR3 belongs to Variable_2.
        refused("parse format, an address of three digits", "Button12",
                {"READADR1=1", "READADR3=120", "READADR5=-5", "READADR7=0"},
                "Variable_2 Data Start Address must be from 0 to 99, not '120'.");
        // READADR5 is left empty, so Variable_3's address fails integer conversion.
        refused("parse format, third address empty", "Button12",
                {"READADR1=1", "READADR3=2", "READADR7=4"}, "'' is not a valid integer value.");

        refused("variable 1 at start: no mode selected", "Button2", {},
                "Variable 1 Coefficient mode has no item chosen; choose one from its list.");
        // Beilv keeps its default "0.001", so only the mode has to be chosen.
        text("variable 1 mode 2", "Button2", {"ComboBox18#2"}, "QQS#FMW:2,0.001#");
        // A six-character coefficient is cut to its first five characters, so "0.0015" is sent as
        // "0.001".
        text("variable 1 six characters", "Button2", {"ComboBox18#3", "Beilv=0.0015"},
             "QQS#FMW:3,0.001#");
        // Four characters are too few; the coefficient needs exactly five.
        refused("variable 1 too short", "Button2", {"ComboBox18#2", "Beilv=0.01"},
                "Enter five characters for the variable 1 coefficient, such as 0.001.");
        text("variables 2 to 4 at start", "Button19", {}, "QQS#FMU:1.000,1.000,1.000#");
        // Each coefficient is cut to five characters with no number check: "2.5000" becomes
        // "2.500", and "abcde" is sent as typed.
        text("variables 2 to 4 typed", "Button19",
             {"xishu2=2.5000", "xishu3=0.125", "xishu4=abcde"}, "QQS#FMU:2.500,0.125,abcde#");
        refused("variable 3 empty", "Button19", {"xishu3="},
                "Enter five characters for the variable 3 coefficient, such as 1.000.");

        refused("operation mode at start", "Button22", {},
                "Module Operation Mode has no item chosen; choose one from its list.");
    }
    void commandSendsItsBytes() {
        QFETCH(QString, control);
        QFETCH(QStringList, inputs);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(int, code);
        WindowFixture f;
        // The inputs are applied before the snapshot, so the snapshot holds the typed and chosen
        // values that the command must leave unchanged.
        f.apply(inputs);
        // The reply area gets text before the click, so the empty receive buffer checked below
        // cannot just be its starting state.
        f.get<QPlainTextEdit>("Memo10")->setPlainText("old reply");
        const auto before = controlStates(f.window, kWatched);
        f.click(control.toLatin1().constData());

        kt730::Engine& e = f.window.engine();
        // The send and receive buffers are emptied before anything is read.
        QCOMPARE(f.receiveBuffer(), QString());
        // No command changes any watched control, whether it is sent or refused.
        compareStates(controlStates(f.window, kWatched), before);
        // A refused command shows exactly one box, writes nothing, clears the send buffer, leaves
        // no request pending and does not start timer3.
        if (!message.isEmpty()) {
            QCOMPARE(f.messages.shown, Shown{message.toStdString()});
            QVERIFY(f.port.writes.empty());
            QCOMPARE(f.sendBuffer(), QString());
            QCOMPARE(int(e.requestCode()), 0);
            QVERIFY(!e.timer3().isEnabled());
            return;
        }
        QCOMPARE(f.messages.shown, Shown{});
        // A command that goes out makes exactly one write, and its bytes and its shown text must
        // both match.
        QCOMPARE(f.port.writes.size(), std::size_t{1});
        QCOMPARE(QByteArray::fromStdString(f.written()), bytes);
        QCOMPARE(f.sendBuffer(), shown);
        QCOMPARE(int(e.requestCode()), code);
        QCOMPARE(int(e.timeoutKind()), code == kDeviceQuery ? 2 : 3);
        QVERIFY(e.timer3().isEnabled());
        // Sent commands start timer3 with a 3000 ms interval; the timeout tests advance by exactly
        // this much.
        QCOMPARE(e.timer3().interval().count(), 3000);
    }

    void setCommandsAreAcknowledgedAndQueryTimesOut() {
        WindowFixture f;
        f.apply({"FAMOUT1#0", "FAMOUT3#0", "FAMOUT5#0", "FAMOUT7#0", "FAMOUT9#0"});
        f.click("Button21");
        // The "OK DFOT" acknowledgement clears the pending set request to 0 and stays in the
        // receive buffer.
        f.reply("OK DFOT");
        QCOMPARE(int(f.window.engine().requestCode()), 0);
        QCOMPARE(f.receiveBuffer(), QString("OK DFOT"));

        f.click("Button31");
        // A query with no reply times out after 3000 ms and shows a box. Label68 stays empty and
        // the query code stays pending.
        f.advance(3000);
        QCOMPARE(f.messages.shown, Shown{"Parameter Query Timeout!"});
        QCOMPARE(f.label("Label68")->text(), QString());
        QCOMPARE(int(f.window.engine().requestCode()), kDeviceQuery);

        f.click("Button19");
        f.advance(3000);
        // A set command's timeout is shown in Label68 as "Set Timeout".
        QCOMPARE(f.label("Label68")->text(), QString("Set Timeout"));
    }

    // ---- Device change ----

    void deviceChangeWithThePortOpenClearsAndQueries() {
        WindowFixture f;
        openPort(f);
        fillFromReply(f);
        f.apply({"ComboBox2#4", "ComboBox9#1", "RS485BDY#0", "Edit14=005", "Edit6=050",
                 "ComboBox7#3", "Edit19=7", "Edit20=3"});
        // Typing the slave address "005" into Edit14 also puts "005" into the test address Edit18.
        QCOMPARE(f.edit("Edit18")->text(), QString("005"));
        // The system tab is emptied before the query goes out.
        int writesWhenSlaveAddressCleared = -1;
        // The write count is recorded at the moment Edit14 changes. If it equals the count before
        // the change, Edit14 was emptied before the query was written.
        QObject::connect(f.edit("Edit14"), &QLineEdit::textChanged, [&] {
            writesWhenSlaveAddressCleared = static_cast<int>(f.port.writes.size());
        });
        const int writesBefore = static_cast<int>(f.port.writes.size());
        const auto before = controlStates(f.window, kWatched);

        f.choose("ComboBox41", 3);

        QCOMPARE(writesWhenSlaveAddressCleared, writesBefore);
        QCOMPARE(f.written(), std::string("QQQ#QQ3#"));
        QCOMPARE(f.sendBuffer(), QString("QQQ#QQ3#"));
        QCOMPARE(int(f.window.engine().requestCode()), kDeviceQuery);
        QCOMPARE(int(f.window.engine().timeoutKind()), 2);
        auto expected = before;
        // Device 3 moves the register labels to 40031 and up, without a colon. Edit19 becomes "30"
        // (device 0 gives "00" in the next test), Edit20 becomes "10", and the custom group hides.
        const QStringList changes = {
            "ComboBox41=3|Device 3", "Label19=40031", "Label24=40033", "Label27=40035",
            "Label28=40037",         "Label29=40039", "Edit19=30",     "Edit20=10",
            "GroupBox13=hidden",     "Edit18=",       "Edit14=",       "Edit6=",
        };
        for (const QString& c : changes) expected[c.section('=', 0, 0)] = c.section('=', 1);
        for (const char* list :
             {"ComboBox6", "ComboBox16", "ComboBox17", "ComboBox34", "FAMOUT1",    "FAMOUT3",
              "FAMOUT5",   "FAMOUT7",    "FAMOUT9",    "ComboBox28", "ComboBox29", "RADCOM1",
              "READLG1",   "RADCOM7",    "READLG7",    "ComboBox7",  "RS485ADY",   "RS485BDY",
              "ComboBox2", "ComboBox4",  "ComboBox8",  "ComboBox9"}) {
            // Every watched list loses its chosen item and its text; "-1|" is the state of an
            // empty list.
            expected[list] = "-1|";
        }
        for (const char* field : {"Edit1", "Edit4", "Edit5", "READADR1", "READADR7"}) {
            expected[field] = "";
        }
        compareStates(controlStates(f.window, kWatched), expected);
        // Kept: the coefficients, the address bits, the Modbus tab's mode and the value labels.
        QCOMPARE(state(f, "Beilv"), QString("0.005"));
        QCOMPARE(state(f, "ComboBox15"), QString("4|7"));

        // The reply fills the new device's controls.
        f.reply("QQ3:HART3:1,1,05,5,030;DFO3:00000");
        expect(f, {"ComboBox17=5|5)Siemens MAG5000", "Edit1=030",
                   "FAMOUT9=0|0 IEE754 (FF4 FF3 FF2 FF1)", "GroupBox13=hidden"});
    }

    void deviceChangeEmptiesTheTestAddressAlsoWhenTheSlaveAddressWasEmpty() {
        WindowFixture f;
        openPort(f);
        QCOMPARE(f.edit("Edit14")->text(), QString());
        QCOMPARE(f.edit("Edit18")->text(), QString("001"));
        // Choosing the same device 0 again still counts as a change and sends a query.
        f.choose("ComboBox41", 0);
        QCOMPARE(f.edit("Edit18")->text(), QString());
        // Device 0's register labels lose their colon too, and Edit19 becomes "00".
        expect(f, {"Label19=40001", "Label29=40009", "Edit19=00", "Edit20=10"});
        QCOMPARE(f.written(), std::string("QQQ#QQ0#"));
        // The test then stops at the empty address until one is read or typed.
        f.click("Button4");
        // Button4 converts the empty test address and refuses it.
        QCOMPARE(f.messages.shown, Shown{"'' is not a valid integer value."});
    }

    void deviceChangeWithThePortClosedOnlyMovesTheList() {
        WindowFixture f;
        fillFromReply(f);
        f.apply({"Edit14=005"});
        const auto before = controlStates(f.window, kWatched);
        const std::size_t writes = f.port.writes.size();
        const QString sent = f.sendBuffer();

        f.choose("ComboBox41", 3);

        auto expected = before;
        expected["ComboBox41"] = "3|Device 3";
        // With the port closed only the device list moves: no control is cleared, nothing is
        // written, and the labels keep "40001:".
        compareStates(controlStates(f.window, kWatched), expected);
        QCOMPARE(f.port.writes.size(), writes);
        QCOMPARE(f.sendBuffer(), sent);
        QCOMPARE(f.label("Label19")->text(), QString("40001:"));
    }

    // ---- HART address ----

    void hartAddressChoosesTheDeviceWithoutQuery_data() {
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("port closed") << false;
        QTest::newRow("port open") << true;
    }
    void hartAddressChoosesTheDeviceWithoutQuery() {
        QFETCH(bool, portOpen);
        WindowFixture f;
        if (portOpen) openPort(f);
        fillFromReply(f);
        f.apply({"Edit14=005", "Edit19=7"});
        const std::size_t writes = f.port.writes.size();
        const auto before = controlStates(f.window, kWatched);

        // Choosing HART address 4 picks device 4 and its register labels, whether the port is open
        // or closed, and it never sends a query.
        f.choose("ComboBox30", 4);
        auto expected = before;
        for (const QString c : {"ComboBox41=4|Device 4", "Label19=40041", "Label24=40043",
                                "Label27=40045", "Label28=40047", "Label29=40049"}) {
            expected[c.section('=', 0, 0)] = c.section('=', 1);
        }
        compareStates(controlStates(f.window, kWatched), expected);

        f.choose("ComboBox30", 7);
        // The device list has items 0 to 4 only, so address 7 leaves it with no item chosen, while
        // the labels keep device 4's addresses.
        expected["ComboBox41"] = "-1|";
        compareStates(controlStates(f.window, kWatched), expected);
        // No write happens for either choice, even with the port open.
        QCOMPARE(f.port.writes.size(), writes);

        f.click("Button31");
        // With no device chosen the device character is '/', the character just before '0'. The
        // character follows '0' plus the list index, so index -1 gives '/'.
        QCOMPARE(f.sendBuffer(), QString("QQQ#QQ/#"));
    }

    // ---- The parameter reply ----

    void replyFillsTheTab_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("changes");  // "Name=state"; all else unchanged
        QTest::addColumn<QString>("error");        // the error box, empty when none

        // Traced: FMW fills the variable 1 mode and Beilv, and FMU fills xishu2 to xishu4. HART0
        // gives Enable Open, mode 0, preamble 6 which is item 2, and time 120. DFO0 fills the five
        // formats, ZDY0 the parse row, MD:2 both mode lists, and the CAMD sections the two read
        // commands.
        QTest::newRow("a custom meter: everything")
            << QByteArray::fromStdString(kCustomReply)
            << QStringList{"ComboBox18=2|2 Variable_1 Apply Coefficient",
                           "Beilv=0.005",
                           "xishu2=1.100",
                           "xishu3=1.200",
                           "xishu4=1.300",
                           "ComboBox6=1|Open",
                           "ComboBox16=0|Secondary Master Device",
                           "ComboBox34=2|6",
                           "Edit1=120",
                           "FAMOUT1=1|1 IEE754 (FF2 FF1 FF4 FF3)",
                           "FAMOUT3=0|0 IEE754 (FF4 FF3 FF2 FF1)",
                           "FAMOUT5=2|2 Uint32 (FF4 FF3 FF2 FF1)",
                           "FAMOUT7=3|3 Uint32 (FF2 FF1 FF4 FF3)",
                           "FAMOUT9=4|4 绝对值  (FF2 FF1 FF4 FF3)",
                           "ComboBox15=4|7",
                           "RADCOM1=1|1 Read Command 1",
                           "READADR1=05",
                           "READLG1=1|8-bit",
                           "RADCOM7=0|0 Not analytic",
                           "READADR7=00",
                           "READLG7=0|4-bit",
                           "ComboBox7=2|2_Multi-Slave MODBUS Operation",
                           "ComboBox14=2|MODBUS Multi-Slave Operation Mode",
                           "ComboBox28=1|1 Open",
                           "Edit4=02 0A 1F",
                           "ComboBox29=0|0 Close",
                           "Edit5=0B"}
            << QString();
        // The HART section names device 1 while device 0 is chosen, and its values are still
        // applied. For meter 5 the ZDY, MD and CAMD sections leave their controls unchanged.
        QTest::newRow("a Siemens MAG5000: the custom sections are ignored")
            << QByteArray(
                   "QQ1:HART1:1,1,05,5,060;ZDY1:3,1111,1111,1111,1111;MD:1;"
                   "CAMD11:1<01,AA;CAMD12:1<01,BB")
            << QStringList{"ComboBox6=1|Open",
                           "ComboBox16=1|Master Device",
                           "ComboBox17=5|5)Siemens MAG5000",
                           "ComboBox34=1|5",
                           "Edit1=060",
                           "GroupBox13=hidden"}
            << QString();
        // Meter type 25 is past the twenty items, so the list is left with no item chosen and the
        // custom group hides.
        QTest::newRow("a meter type past the list")
            << QByteArray("QQ HART0:0,0,25,4,000")
            << QStringList{"ComboBox6=0|Close", "ComboBox16=0|Secondary Master Device",
                           "ComboBox17=-1|",    "ComboBox34=0|4",
                           "Edit1=000",         "GroupBox13=hidden"}
            << QString();
        // Without the leading "QQ" the whole reply is ignored and no box is shown.
        QTest::newRow("no QQ: nothing, though every section is there")
            << QByteArray::fromStdString(kCustomReply.substr(2)) << QStringList{} << QString();
        // Sections before the bad field, FMW and FMU, are kept. The HART section stops at 'x', so
        // its other fields and DFO stay unchanged.
        QTest::newRow("a letter for the enable digit")
            << QByteArray("QQ FMW:1,0.500;FMU:2.000,3.000,4.000;HART0:x,1,05,5,060;DFO0:11111")
            << QStringList{"ComboBox18=1|1 Variable_1 M3/S-->M3/H", "Beilv=0.500", "xishu2=2.000",
                           "xishu3=3.000", "xishu4=4.000"}
            << "'x' is not a valid integer value.";
        // Meter 00 makes the CAMD section be read, and its 'e' raises the error after MD has
        // already been applied.
        QTest::newRow("a letter behind the gate of a custom meter")
            << QByteArray("QQ HART0:1,1,00,5,060;MD:1;CAMD01:e<00,")
            << QStringList{"ComboBox6=1|Open",
                           "ComboBox16=1|Master Device",
                           "ComboBox34=1|5",
                           "Edit1=060",
                           "ComboBox7=1|1_Single Meter MODBUS Mode",
                           "ComboBox14=1|MODBUS Single Meter Operation Mode"}
            << "'e' is not a valid integer value.";
        // For meter 03 the CAMD section is skipped, so its bad letter never raises an error.
        QTest::newRow("a letter behind the gate of another meter is never read")
            << QByteArray("QQ HART0:1,1,03,5,060;CAMD01:e<00,")
            << QStringList{"ComboBox6=1|Open",
                           "ComboBox16=1|Master Device",
                           "ComboBox17=3|3)Krohne IFC300 Current Meter",
                           "ComboBox34=1|5",
                           "Edit1=060",
                           "GroupBox13=hidden"}
            << QString();
        // With no HART section, the meter type already shown, 0 at start, lets the CAMD section be
        // read.
        QTest::newRow("no device section: the meter type shown decides")
            << QByteArray("QQ MD:0;CAMD02:1<02,12 34")
            << QStringList{"ComboBox7=0|0_Transparent Mode", "ComboBox14=0|Transparent Mode",
                           "ComboBox29=1|1 Open", "Edit5=12 34"}
            << QString();
        // ComboBox7 has a fifth item; the Modbus tab's list has only three, so index 4 leaves it
        // with no item chosen.
        QTest::newRow("a mode past the Modbus tab's three items")
            << QByteArray("QQ MD:4")
            << QStringList{"ComboBox7=4|4_Monitoring Data Output", "ComboBox14=-1|"} << QString();
        // 2 + 249 + 4 = 255 characters, so "MD:1" ends at the 255th character and is read.
        QTest::newRow("a section ending at the 255th character counts")
            << "QQ" + QByteArray(249, 'x') + "MD:1"
            << QStringList{"ComboBox7=1|1_Single Meter MODBUS Mode",
                           "ComboBox14=1|MODBUS Single Meter Operation Mode"}
            << QString();
        // One more 'x' makes 256 characters, so the section falls outside the part that is read.
        QTest::newRow("a section past the 255th character is absent")
            << "QQ" + QByteArray(250, 'x') + "MD:1" << QStringList{} << QString();
        // The explicit length 15 keeps the zero byte in the array. Beilv's text stops at that
        // byte, so it becomes "1".
        QTest::newRow("a zero byte ends a field's text")
            << QByteArray("QQ FMW:0,1\0.23;", 15) << QStringList{"ComboBox18=0|0 Close", "Beilv=1"}
            << QString();
    }
    void replyFillsTheTab() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, changes);
        QFETCH(QString, error);
        WindowFixture f;
        // The query is sent first so that the reply answers a pending request.
        f.click("Button31");
        const auto before = controlStates(f.window, kWatched);
        f.reply(reply.toStdString());

        auto expected = before;
        for (const QString& c : changes) expected[c.section('=', 0, 0)] = c.section('=', 1);
        compareStates(controlStates(f.window, kWatched), expected);
        QCOMPARE(f.messages.shown, error.isEmpty() ? Shown{} : Shown{error.toStdString()});
        // The parameter reply leaves the query code pending, unlike the "OK DFOT" acknowledgement,
        // which clears it to 0.
        QCOMPARE(int(f.window.engine().requestCode()), kDeviceQuery);
    }

    void aLaterBlockIsParsedAgain() {
        WindowFixture f;
        f.click("Button31");
        f.reply("QQ HART0:1,1,05,5,060");
        QVERIFY(f.get<QWidget>("GroupBox13")->isHidden());
        f.reply("QQ HART0:0,0,00,5,010");
        // A second reply is parsed in full again. Meter 00 brings the custom group back, and the
        // time is updated to "010".
        expect(f, {"ComboBox17=0|0)Custom Meter", "Edit1=010", "GroupBox13=shown"});
    }

    // ---- Meter type ----

    void meterTypeShowsTheCustomGroupForTheCustomMeterOnly() {
        WindowFixture f;
        fillFromReply(f);
        const auto filled = controlStates(f.window, kWatched);

        // Choosing a non-custom meter only hides the custom group; the filled values stay in
        // place.
        f.choose("ComboBox17", 5);
        auto expected = filled;
        expected["ComboBox17"] = "5|5)Siemens MAG5000";
        expected["GroupBox13"] = "hidden";
        compareStates(controlStates(f.window, kWatched), expected);

        f.choose("ComboBox17", 0);
        expected["ComboBox17"] = "0|0)Custom Meter";
        expected["GroupBox13"] = "shown";
        // Going back to the custom meter shows the group and empties its read-command and parse
        // controls. It empties the address bits as well, while the coefficients stay.
        for (const char* list : {"ComboBox28", "ComboBox29", "RADCOM1", "READLG1", "RADCOM7",
                                 "READLG7", "ComboBox15"}) {
            expected[list] = "-1|";
        }
        for (const char* field : {"Edit4", "Edit5", "READADR1", "READADR7"}) expected[field] = "";
        compareStates(controlStates(f.window, kWatched), expected);
        // The only write is fillFromReply's query; choosing a meter type writes nothing.
        QCOMPARE(f.port.writes.size(), std::size_t{1});  // the query only
    }
};

QTEST_MAIN(ModbusTabTest)
#include "modbus_tab_test.moc"
