/*
 * Translates English texts built by the pure code into the user's language when the window shows
 * them. Each text is recognised as one of the marked patterns, and its changing parts are put back
 * into that pattern's translation. Each pattern is compiled once into an anchored regular
 * expression whose captures are its placeholders, plus its literal pieces for a cheap check before
 * the expression runs. Of all patterns that match, the one with the most literal characters is
 * used. Each captured part is translated in turn, as a pattern of its own or as a catalogue word,
 * so nested texts come out translated at every level; a text no pattern matches is returned
 * unchanged.
 */
#include "tabkit/translated_text.h"

#include <QRegularExpression>
#include <optional>
#include <vector>

namespace kt730 {

namespace {

// The pure code's texts that the window shows, as they are built there: the changing parts are
// "%1", "%2", ... A text built by the pure code that is missing here is shown in English; add its
// pattern here when it reaches the window. Each must give back the English text byte for byte when
// its parts are put in again. Nothing here is ever sent to the module.
constexpr const char* kPatterns[] = {
    // The engine's and the hexadecimal input's own messages.
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Connection Timeout!"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Parameter Query Timeout!"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "!"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "NO SPACK"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Data eeore!"),

    // The conversions of typed values (the error box adds a full stop).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "'%1' is not a valid integer value"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 must be from %2 to %3, not '%4'"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Invalid floating point operation"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "The %1 %2 value must not contain \",\" or \"#\"."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "The HART frame of %1 bytes does not fit the send area of %2 bytes"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Preamble Length must be from -1 to %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Enter five characters for the variable %1 coefficient, such as %2"),

    QT_TRANSLATE_NOOP("kt730::TranslatedText", "MODBUS Slave Address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "MODBUS Data Start Address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Read Data Length"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Input Data Without Spaces"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Invalid characters, please re-enter!"),

    // The Modbus communication test's reading of a reply, a line at a time.
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "CRC error: the reply ends in %1, its bytes give %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Too short for a Modbus reply: 1 byte"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Too short for a Modbus reply: %1 bytes"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Slave %1, function %2: not a reply to a read of holding registers"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Wrong length: %1 bytes, an exception reply has %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Wrong length: %1 bytes, byte count %2 makes %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Slave %1, function %2, exception %3 %4"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Slave %1, function %2, byte count %3 is not a whole number of registers"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Slave %1, function %2 (read holding registers), 1 register"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Slave %1, function %2 (read holding registers), %3 registers"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "illegal function"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "illegal data address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "illegal data value"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "slave device failure"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "acknowledge"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "slave device busy"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "memory parity error"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "gateway path unavailable"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "gateway target device failed to respond"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "unknown exception"),

    // A port that would not open, and one that went away.
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Error opening serial port\n\n%1: %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nYour account may not use this "
                      "device. Ask the administrator for read and write access to it."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nYour account is in the group "
                      "\"%3\" that owns this device, but this login began before it joined. Log "
                      "out and log in again, then press Open."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nYour account is not in the group "
                      "\"%3\" that owns this device. Add it with\n\n    sudo usermod -aG %3 "
                      "$USER\n\nthen log out and log in again: the new group counts from the next "
                      "login."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nAnother program is using this "
                      "port: a terminal program, a modem manager or a second copy of this tool. "
                      "Close it, then press Open again."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThere is no such device: the "
                      "adapter may be unplugged, or it came back under another name.\n\nNo serial "
                      "port is present now."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThere is no such device: the "
                      "adapter may be unplugged, or it came back under another name.\n\nPorts "
                      "present now: %3."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe name %3 is not known. Check "
                      "the server's name, or give its IP address."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe computer %3 refused a "
                      "connection on port %4. Check the port number and that the device server "
                      "(ser2net) is running with that port enabled."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThere is no route to %3. Check the "
                      "network connection, the address and any VPN."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe server %3 did not answer "
                      "within 5 s. Check the address, that the server is on, and that no "
                      "firewall blocks port %4."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe server %3 ended the connection "
                      "at once. Another client may hold the port, or the server may not accept "
                      "this computer: check the server's settings."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe server %3 does not offer RFC "
                      "2217 com port control on this port. Set the server's port to RFC 2217 "
                      "(ser2net: accepter telnet(rfc2217),tcp,PORT), or use tcp:// with the "
                      "server's line set to the module's settings."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Error opening serial port\n\n%1: %2\n\nThe server %3 did not take the "
                      "line settings. Check that its serial port supports them."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "The serial port %1 was disconnected.\n\nThe port is closed. Plug the "
                      "adapter in again, then press Open."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "The connection %1 was lost.\n\nThe port is closed. Check that the device "
                      "server is on and reachable, then press Open."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "The connection %1 was lost: %2.\n\nThe port is closed. Check that the "
                      "device server is on and reachable, then press Open."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "%1 is a raw TCP port: the device server keeps its own baud rate and "
                      "parity, so the module's line settings cannot be searched through it. Use "
                      "the server's RFC 2217 port (rfc2217://HOST:PORT), or set the server's line "
                      "to the module's settings and press Open."),
    // What is known of a port, a line each in its tooltip.
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "No details known for this port"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Manufacturer: %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Serial number: %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "no port name given"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "invalid baud rate %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 (the port refused %2)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 baud"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the parity"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the server closed the connection"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "no connection within %1 s"),

    // A file the window writes (the session log, a configuration, a trend's CSV or picture).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cannot write %1: %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cannot write %1: %2; %1 is as it was"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cannot write %1: %2; no file was made"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cannot write: no file name given"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "it is a folder"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "it is not open"),

    // The status bar's reports of the line (the session log keeps them in English).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Not sent: the port is closed"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: the module answered '%2'"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: no answer in %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 s"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 ms"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "Port closed: RS485 %1 of the module now runs at %2 %3. If the PC is on "
                      "RS485 %1, choose %2 and %3 and press Open."),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reopen at %1 %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Port %1 is back; reopened at %2 %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "The reply to %1 held none of its fields; see the session log."),
    // The names of the set commands with a number in them (the others are marked where the tabs
    // name them).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set device %1 parameters"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set device %1 parse format"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set device %1 value formats"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set device %1 read command %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Set command string %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "None"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Odd"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Even"),

    // The jobs: their titles, steps and ends (the runner's bar, the status bar, the boxes).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the module's configuration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Comparing the configuration with the module"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Writing the configuration to the module"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Finding the module's line settings"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Scanning HART polling addresses"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Trend"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 (%2 of %3)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: done, %2 of %2 steps"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: cancelled after %2 of %3 steps"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "replied"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "no reply in time"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "garbled reply"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the port went away"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: no reply in time"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: garbled reply"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: the port went away"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "1 setting"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 settings"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "wrote %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "wrote 1 setting and read it back"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "wrote %1 settings and read them back"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "wrote %1, but reading them back was cancelled"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "wrote %1, but reading them back failed: %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "wrote %1; the line changed, so it was not read back here"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1; nothing was sent (dry run)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "cancelled after %1 of %2 settings were written; %3 may or may not have "
                      "been taken"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "cancelled after %1 of %2 settings were written, while reading back %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled after %1 of %2 settings were written"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "cancelled after %1 of %2 settings were written; %3 was not sent"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "cancelled after %1 of %2 settings were written; the module's port now runs "
                      "at %3 baud"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the module gave no answer in time"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the module's answer %1 names no command, and may be the late answer of one "
                      "sent before"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the module's answer %1 neither accepts nor refuses it"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the identification"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the system parameters"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading device slot %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading command string %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the current outputs"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the reply to %1 could not be read: %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Writing %1 (%2 of %3)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading back %1, whose answer was unclear"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the module back"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled before anything was written"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1; nothing was written"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the module already holds these settings"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: the module refused it, answering %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Trying %1 %2 (%3 of %4)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the module answers at %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cannot open the port at %1 %2: %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled after %1 of %2 line settings"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "no answer at any of the %1 line settings tried (every baud rate from "
                      "115200 down to 1200, each with no, even and odd parity). Check the "
                      "module's power, swap the A and B wires, and for a converter powered from "
                      "the port %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Checking the module's operating mode"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled before the scan"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the module did not answer the system query (%1)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the module is in operating mode %1, not 0 (transparent): it passes HART "
                      "frames to the instruments only in transparent mode. Set the mode on the "
                      "System Parameter tab, then scan again"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Polling address %1 of %2..%3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "cancelled at polling address %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "1 instrument at polling addresses %1..%2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 instruments at polling addresses %2..%3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "1 instrument at polling addresses %1..%2; the module's system reply did not "
                      "give its operating mode, which must be 0 (transparent) for instruments to "
                      "answer"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "%1 instruments at polling addresses %2..%3; the module's system reply did "
                      "not give its operating mode, which must be 0 (transparent) for instruments "
                      "to answer"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the module's polling interval"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the module's Modbus slave address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading device slot %1's value formats"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Identifying the instrument at polling address %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Reading the instrument's units"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Polling every %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Checking the module before the trend goes on"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "The connection check"),
    // The trend's series as the legend names them (the CSV header names them in English).
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 [%2] (HART)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 [%2] (Modbus)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 (HART)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 (Modbus)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Current"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the trend stopped after 1 round"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the trend stopped after %1 rounds"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the trend stopped after 1 round, %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the trend stopped after %1 rounds, %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "1 round recorded"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 rounds recorded"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the port went away while %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "reading the slave address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "reading device slot %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "identifying the instrument"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "reading the units"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "round %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the module did not answer the query of device slot %1 (%2)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1: %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the module's system reply holds no slave address (1..247)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the polling address %1 is not one of 0..63"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the device slot %1 is not one of 0..4"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the Modbus slave address %1 is not one of 1..247"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the tolerance must be a number of 0 or more"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the relative tolerance must be a number of 0 or more"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the preamble count %1 is not one of 0..30"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "the interval %1 is shorter than one round takes at %2 baud: give %3 or "
                      "more"),

    // A module's configuration compared with a file: the sections and the counts.
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "1 setting differs"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1 settings differ"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "header"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "identity and line"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "system"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "coefficients"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "monitoring"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "current outputs"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "calibration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "production"),
    // What is wrong in a configuration file, and what a setting must be.
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: %2 is not %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: missing (%2)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: %2 entries, not %3"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: unknown key %2 is ignored"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "%1: named twice in one object; a key appears once"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "and %1 more keys named twice"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "and %1 more unknown keys are ignored"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the top level"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the file is empty"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the file is not JSON: %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "the file holds %1, not an object"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "an object"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "an array"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "an array of %1 entries"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "a whole number in %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "a whole number in %1, or null (unknown)"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "one of %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "true or false"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "a multiple of 20 in %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "five characters of digits with at most one point"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "a text"),

    // The settings a restore writes, as its steps and its messages name them.
    QT_TRANSLATE_NOOP("kt730::TranslatedText",
                      "coefficients: variable 1's scaling and coefficient"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "coefficients: variables 2 to 4"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1: HART parameters"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1: value formats"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1: read command %2"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "device slot %1: parse format"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "command string %1"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output A: channel and calibration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output A: channel"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output A: calibration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output B: channel and calibration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output B: channel"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "output B: calibration"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 A response time"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 B response time"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 A base address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 B base address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "meter polling interval"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "operating mode"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "Modbus slave address"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 A baud rate and parity"),
    QT_TRANSLATE_NOOP("kt730::TranslatedText", "RS485 B baud rate and parity"),
};

// One kPatterns entry ready for matching: compile() fills every field, and byPattern() reads parts
// and fixedLength to choose the winning pattern and fill in its translation.
struct Pattern {
    // The exact marked string, used as the catalogue key in QCoreApplication::translate; it points
    // at a string literal in kPatterns, which lives for the whole program.
    const char* source;
    // Anchored from ^ to \z, with one lazy capture per distinct placeholder and a backreference
    // for each repeat, and '.' matching line breaks too.
    QRegularExpression match;
    std::vector<int> parts;  // the number of each captured part, in the order of the captures
    // For '%1 (%2 of %3)' it is 7: the characters of ' (', ' of ' and ')'.
    qsizetype fixedLength;   // the pattern's own characters: the longest that matches wins
    // The pattern's own characters between the parts, in order: a text that lacks one of them
    // in that order (or does not begin and end as the pattern does) is passed over without the
    // regular expression.
    QStringList pieces;

    // Only rules texts out. The first piece must begin the text, each middle piece must appear
    // after the one before, and the last piece must end the text without overlapping them.
    // Repeated placeholders are not checked, so the regular expression still decides. For the
    // pattern "%1: the module answered '%2'", the text "Set X: no answer" fails at the middle
    // piece without the expression running.
    bool mayMatch(const QString& text) const {
        qsizetype from = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString& piece = pieces[i];
            // An empty piece stands where the pattern begins or ends with a placeholder, or where
            // two placeholders touch. It limits nothing, and skipping it keeps an empty first
            // piece from being tested as a prefix.
            if (piece.isEmpty()) continue;
            if (i == 0) {
                // A pattern with no placeholder has just this one piece, and it is only checked as
                // a prefix here; the anchored expression then requires the whole text.
                if (!text.startsWith(piece)) return false;
                from = piece.size();
                continue;
            }
            // The last piece is placed at the very end rather than searched for: in 'x s s'
            // against '%1 s', indexOf would find ' s' at 1, but only the one at 3 can end the
            // text. A text shorter than the piece gives a negative position.
            const qsizetype at =
                i + 1 == pieces.size() ? text.size() - piece.size() : text.indexOf(piece, from);
            // A position before `from` means a middle piece is missing (indexOf gives -1), or the
            // last one would overlap the pieces before it or is longer than the text; endsWith
            // confirms that the last piece really is the text's end.
            if (at < from || (i + 1 == pieces.size() && !text.endsWith(piece))) return false;
            // The next piece is searched for from the end of this one, which keeps the pieces in
            // order and apart.
            from = at + piece.size();
        }
        return true;
    }
};

// "%1 must be from %2 to %3" as ^(.*?) must be from (.*?) to (.*?)\z; a number that comes again
// must match what it took the first time. (\z, not $: $ would also match before a last line
// break, which the text would then lose.)
Pattern compile(const char* source) {
    // Positions below count QString characters, the same units the matched texts and their
    // captures use.
    const QString text = QString::fromUtf8(source);
    // Everything but the source starts empty; fixedLength and pieces grow with each literal run,
    // and parts grows with each new placeholder.
    Pattern p{source, {}, {}, 0, {}};
    // Together with the closing \z, the anchor makes a pattern cover the whole text, never just a
    // stretch inside it.
    QString expression = QStringLiteral("^");
    // Indexed by the placeholder digit 1..9: 0 means not seen yet, otherwise it holds the capture
    // group the first occurrence opened, for a later backreference.
    std::vector<int> groupOf(10, 0);
    qsizetype literalStart = 0;
    // Escapes each literal run so that characters such as '(' ')' '?' and '.' match themselves. It
    // adds the run's length to fixedLength and records the run as a piece even when it is empty,
    // so there is always one piece more than there are placeholder occurrences.
    const auto literal = [&](qsizetype from, qsizetype to) {
        expression += QRegularExpression::escape(text.mid(from, to - from));
        p.fixedLength += to - from;
        p.pieces << text.mid(from, to - from);
    };
    // Only '%' followed by 1..9 opens a placeholder. The bound stops before the last character, so
    // a final '%' stays literal, and '%10' would be read as placeholder 1 followed by a literal
    // '0'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('%') || text[i + 1] < QLatin1Char('1') ||
            text[i + 1] > QLatin1Char('9')) {
            continue;
        }
        // The literal run before this placeholder is closed off first, keeping pieces in the
        // text's order.
        literal(literalStart, i);
        // The digit's value, 1..9, indexes groupOf.
        const int number = text[i + 1].digitValue();
        // A repeated placeholder becomes a backreference, not a new capture. In '%1: done, %2 of
        // %2 steps', the text 'Trend: done, 4 of 4 steps' matches and 'Trend: done, 3 of 4 steps'
        // does not; parts stays [1, 2].
        if (groupOf[number] != 0) {
            expression += QStringLiteral("\\%1").arg(groupOf[number]);
        } else {
            // Capture groups are numbered by first appearance, so a pattern naming %2 before %1
            // would give parts [2, 1] and groupOf[2] = 1.
            p.parts.push_back(number);
            groupOf[number] = static_cast<int>(p.parts.size());
            // Lazy, so with several parts the earlier ones take as little as the rest allows: 'a:
            // b: c is not d' against '%1: %2 is not %3' gives 'a', 'b: c' and 'd'.
            expression += QStringLiteral("(.*?)");
        }
        // Skips the digit as well, so the scan resumes after the placeholder and the next literal
        // run starts there.
        literalStart = i + 2;
        ++i;
    }
    // The trailing literal, possibly empty, becomes the last piece.
    literal(literalStart, text.size());
    expression += QStringLiteral("\\z");
    // This option lets a part span line breaks; without it '.' would stop at '\n', and a text
    // whose part holds one would not match.
    p.match = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
    return p;
}

// Shared by every lookup. The vector is never changed after it is built, so the pointer byPattern
// keeps into it stays valid.
const std::vector<Pattern>& patterns() {
    // Compiled once, on the first call, in kPatterns' order. The order matters because byPattern
    // keeps the first of several matching patterns with the same fixedLength. C++ runs this
    // initialisation exactly once, even when several threads call it.
    static const std::vector<Pattern> compiled = [] {
        std::vector<Pattern> all;
        for (const char* source : kPatterns) all.push_back(compile(source));
        return all;
    }();
    return compiled;
}

// `translated` with each "%n" replaced by part n, in one pass (a part may hold "%1" itself).
QString fillIn(const QString& translated, const std::vector<QString>& partOf) {
    QString out;
    out.reserve(translated.size());
    for (qsizetype i = 0; i < translated.size(); ++i) {
        // A translation may reorder or repeat the placeholders as its language needs, since each
        // '%n' is looked up by its number, not by its position.
        if (translated[i] == QLatin1Char('%') && i + 1 < translated.size() &&
            translated[i + 1] >= QLatin1Char('1') && translated[i + 1] <= QLatin1Char('9')) {
            const int number = translated[i + 1].digitValue();
            // byPattern passes 10 slots, so every %1..%9 is filled; a number the English pattern
            // lacks comes out as an empty text.
            if (static_cast<std::size_t>(number) < partOf.size()) {
                out += partOf[static_cast<std::size_t>(number)];
                // Skips the digit just used.
                ++i;
                continue;
            }
        }
        // Any other character, including a '%' not followed by 1..9, is copied as it is.
        out += translated[i];
    }
    return out;
}

// A part of a text: a text of its own where it matches a pattern, else a word the catalogue may
// have (a command's name, "None").
QString shownPart(const QString& part);

// Finds the best pattern for a whole English text and gives its translation with the parts filled
// in, or nothing when no pattern matches. It calls shownPart for each part, and shownPart calls it
// back, so nested texts are translated at every level.
std::optional<QString> byPattern(const QString& english) {
    // Of all the patterns that match, the one with the most literal characters wins as the most
    // specific; with equal lengths the earlier entry is kept.
    const Pattern* best = nullptr;
    QRegularExpressionMatch bestMatch;
    for (const Pattern& p : patterns()) {
        // Example: 'device slot 2: no reply in time' matches both '%1: no reply in time' (18
        // literal characters) and 'device slot %1: %2' (14). The first comes earlier in the list,
        // so the second is skipped here without its expression running, and part 1 is 'device slot
        // 2'.
        if (best != nullptr && p.fixedLength <= best->fixedLength) continue;
        // The cheap piece check runs before the regular expression.
        if (!p.mayMatch(english)) continue;
        QRegularExpressionMatch m = p.match.match(english);
        if (!m.hasMatch()) continue;
        // The match is kept so that its captures can be read after the loop.
        best = &p;
        bestMatch = m;
    }
    // No pattern matched; the caller decides whether to look the text up as a word or keep the
    // English.
    if (best == nullptr) return std::nullopt;
    // The lookup uses the English source as its key. With no translation for it, Qt gives that
    // source back, so the result is the English text rebuilt with its parts.
    const QString translated = QCoreApplication::translate(kTranslatedTextContext, best->source);
    // Ten slots indexed by the placeholder digit; slot 0 and any number the pattern lacks stay
    // empty.
    std::vector<QString> partOf(10);
    // Capture k+1 holds placeholder parts[k]. Each part goes through shownPart, so in the example
    // above 'device slot 2' is itself matched as 'device slot %1' and comes out translated around
    // its '2'.
    for (std::size_t k = 0; k < best->parts.size(); ++k) {
        partOf[static_cast<std::size_t>(best->parts[k])] =
            shownPart(bestMatch.captured(static_cast<int>(k + 1)));
    }
    return fillIn(translated, partOf);
}

QString shownPart(const QString& part) {
    // An empty part, such as a capture that took nothing, is returned without a lookup.
    if (part.isEmpty()) return part;
    // The recursion ends: every pattern has literal characters, so each captured part is shorter
    // than the text it came from.
    if (auto shown = byPattern(part)) return *shown;
    // The byte array is held in a local so its data stays valid while translate() reads it; a word
    // missing from the catalogue comes back unchanged.
    const QByteArray utf8 = part.toUtf8();
    return QCoreApplication::translate(kTranslatedTextContext, utf8.constData());
}

}  // namespace

// Entry point for the window. A whole text is only ever matched as a pattern and, unlike a part,
// it is never looked up as a single catalogue word.
QString translatedText(const QString& english) {
    if (auto shown = byPattern(english)) return *shown;
    // The error box adds a full stop to a conversion's text.
    if (english.endsWith(QLatin1Char('.'))) {
        // Example: "'x' is not a valid integer value." matches nothing whole; its chopped form
        // matches, and an ASCII stop is put back after the translation, whatever the language.
        if (auto shown = byPattern(english.chopped(1))) return *shown + QLatin1Char('.');
    }
    // A text no pattern knows is shown as it came, in English.
    return english;
}

// The view is decoded with its length, so it need not end in a zero byte.
QString translatedText(std::string_view english) {
    return translatedText(
        QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size())));
}

// For callers that keep UTF-8 std::string; the text goes through the same matching as the QString
// form.
std::string translatedUtf8(std::string_view english) {
    return translatedText(english).toUtf8().toStdString();
}

}  // namespace kt730
