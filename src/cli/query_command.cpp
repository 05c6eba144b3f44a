/*
 * Implements `kt730-config query`: one request to the module and its reply on stdout. run() builds
 * its own parser from the line options plus --hex, --timeout and --retries. It checks that exactly
 * one of a TEXT or --hex BYTES is given, turns it into a ModuleRequest, opens a HeadlessLine and
 * submits the request once. The callback prints the reply or the reason, sets the status and ends
 * the event loop that run() waits in, and run() returns that status. Every argument or open
 * failure goes to stderr through complain() as kExitError.
 */
#include "cli/query_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/standard_output.h"
#include "link/hex_text.h"
#include "link/network_address.h"
#include "link/raw_request.h"

namespace kt730::cli {

namespace {

// Serves both as the subcommand name in messages and as the HeadlessLine's command.
const QString kName = QStringLiteral("query");

// What to check when the module does not answer at all.
constexpr const char* kNoAnswerAdvice =
    "check the module's power and wiring (swap A and B), the baud rate and parity (--baud, "
    "--parity; `kt730-config scan` finds them), and for a HART frame that the module is in "
    "transparent mode";

// A failed write is told by runSubcommand.
void printReply(const ExchangeResult& result, bool hex) {
    // In hex mode a reply 06 41 becomes "06 41\n". An empty reply prints only the newline.
    if (hex) {
        std::string pairs = hexPairs(result.reply);
        if (!pairs.empty()) pairs.pop_back();  // no blank after the last pair
        printOut(pairs + "\n");
    } else {
        // The reply's text is printed as it came, with one newline added.
        printOut(std::string(result.text()) + "\n");
    }
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Sends one command text, or raw bytes such as a HART or Modbus frame, to the module and "
        "prints its reply. Exit status 0 when the module answered, 2 otherwise.");
    const QCommandLineOption help = parser.addHelpOption();
    const LineOptions line(parser);
    const QCommandLineOption hex(
        "hex",
        "Send BYTES, hexadecimal pairs such as \"FF FF 02 80 00 00 82\", instead of a text, and "
        "print the reply as hexadecimal pairs. A frame that opens with FF, 02 or 82 waits for a "
        "HART reply, one that ends in its Modbus CRC for a Modbus reply.",
        "BYTES");
    const QCommandLineOption timeout(
        "timeout",
        "Wait at most MS milliseconds for each try (default 1500 for a query, 3000 for a set "
        "command or a HART frame, 1000 for a Modbus frame).",
        "MS");
    const QCommandLineOption retries(
        "retries", "Send again up to N times when no reply comes (default 1).", "N", "1");
    parser.addOption(hex);
    parser.addOption(timeout);
    parser.addOption(retries);
    parser.addPositionalArgument("query", "This command.", "query");
    parser.addPositionalArgument("TEXT", "The command text to send, e.g. QQQ#QV# (not with --hex).",
                                 "[TEXT]");
    if (const auto status = parseOrExit(parser, arguments, help)) return *status;

    // Read here to report option errors before the TEXT checks and to name the port in messages;
    // line.open() reads the options again.
    const LineOptions::Read settings = line.read(parser);
    if (!settings.error.empty()) {
        complain(kName, settings.error);
        return kExitError;
    }
    // mid(1) drops the "query" positional itself.
    const QStringList texts = parser.positionalArguments().mid(1);
    const bool raw = parser.isSet(hex);
    // raw with a TEXT, and neither raw nor a TEXT, both make raw equal !texts.isEmpty(). "query A
    // B" fails on the size. The message is chosen by raw alone, so "--hex … A B" also gets "not
    // both".
    if (raw == !texts.isEmpty() || texts.size() > 1) {
        complain(kName, raw ? "give either --hex BYTES or a TEXT, not both"
                            : "give one command TEXT, e.g. QQQ#QV#, or --hex BYTES (quote a text "
                              "that holds blanks)");
        return kExitError;
    }

    ModuleRequest request;
    if (raw) {
        std::string error;
        const auto bytes = parseHexPairs(parser.value(hex).toStdString(), error);
        if (!bytes) {
            // The parser's own reason follows the option name.
            complain(kName, "--hex: " + error);
            return kExitError;
        }
        request = requestForBytes(*bytes);
    } else {
        const QByteArray text = texts.first().toUtf8();
        // A quoted empty argument ("") reaches here as an empty text.
        if (text.isEmpty()) {
            complain(kName, "the command TEXT is empty");
            return kExitError;
        }
        request = requestForText(text.toStdString());
    }
    // Only a given --timeout overrides the timeout the request already carries. The bounds 1 to
    // 600000 ms allow up to ten minutes.
    if (parser.isSet(timeout)) {
        bool ok = false;
        const int ms = parser.value(timeout).toInt(&ok);
        if (!ok || ms < 1 || ms > 600000) {
            complain(kName, "--timeout " + parser.value(timeout).toStdString() +
                                ": give the milliseconds to wait, from 1 to 600000");
            return kExitError;
        }
        request.timeout = Millis{ms};
    }
    {
        // --retries defaults to "1", so it is always read; 0 means a single try.
        bool ok = false;
        const int n = parser.value(retries).toInt(&ok);
        if (!ok || n < 0 || n > 100) {
            complain(kName, "--retries " + parser.value(retries).toStdString() +
                                ": give how many times to send again, from 0 to 100");
            return kExitError;
        }
        request.retries = n;
    }

    // The line is opened only after every argument check, so a wrong argument opens no port.
    // line.open() also starts the log and applies DTR and RTS.
    HeadlessLine session(kName);
    if (const auto status = line.open(parser, session, kName)) return *status;

    // Stays kExitError unless the module replied. It is captured by reference, which holds because
    // run() stays in exec() until the callback has run.
    int status = kExitError;
    session.client().submit(request, [&](const ExchangeResult& result) {
        switch (result.outcome) {
            case ExchangeOutcome::Replied:
                printReply(result, raw);
                status = kExitDone;
                break;
            case ExchangeOutcome::TimedOut:
                // The count reads "1 try" or "N tries", e.g. "after 2 tries" with --retries 1.
                complain(kName, "no reply from " + settings.settings.name + " after " +
                                    std::to_string(result.attempts) +
                                    (result.attempts == 1 ? " try" : " tries") + ": " +
                                    kNoAnswerAdvice);
                // A timeout may still have gathered bytes; they are shown in hex as a second line.
                if (!result.reply.empty()) {
                    complain(kName,
                             "what came was not a complete reply: " + hexPairs(result.reply));
                }
                break;
            case ExchangeOutcome::Garbled:
                complain(kName,
                         "the reply's check byte or CRC is wrong (noise on the line, or "
                         "a wrong baud rate): " +
                             hexPairs(result.reply));
                break;
            case ExchangeOutcome::PortGone:
                // A lost connection has been told with its server by the line.
                complain(kName, "the port " + settings.settings.name +
                                    (isNetworkPortName(settings.settings.name)
                                         ? " went away"
                                         : " went away (was the adapter pulled out?)"));
                break;
            case ExchangeOutcome::Cancelled:
                complain(kName, "cancelled");
                break;
        }
        // exit() makes exec() return; run() then returns the same status.
        QCoreApplication::exit(status);
    });
    QCoreApplication::exec();
    return status;
}

}  // namespace

// The name the command line dispatches on, its one-line summary, and run as its entry.
Subcommand queryCommand() {
    return {"query", "send one command text or frame to the module and print its reply", &run};
}

}  // namespace kt730::cli
