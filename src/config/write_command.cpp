/*
 * The `write` subcommand: it reads and checks every option, loads the configuration file, and only
 * then touches a port. With one port it runs a WriteConfigurationJob on a HeadlessLine, prints the
 * differences of a dry run, reopens at new line settings when the job asks and reads the module
 * back there. With several ports, or with --units, it checks each port, matches the units file's
 * rows to them and hands everything to writeToPorts, then prints one block and one summary line
 * per port. Record paths are checked before any send, and a record is made after the write
 * whatever its outcome.
 */
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <map>

#include "cli/headless_line.h"
#include "cli/line_options.h"
#include "cli/run_job.h"
#include "cli/standard_output.h"
#include "config/bulk_write_cli.h"
#include "config/config_cli.h"
#include "config/config_write_job.h"
#include "config/configuration_diff.h"
#include "config/units_file.h"
#include "config/write_account.h"
#include "link/network_address.h"

namespace kt730::config {

namespace {

const QString kName = QStringLiteral("write");

// The names --only accepts, looked up after lowercasing, so "Devices" finds the device section;
// "identity" stands for the line section.
const std::map<QString, SectionKind> kSections = {
    {"identity", SectionKind::Line},
    {"system", SectionKind::System},
    {"coefficients", SectionKind::Coefficients},
    {"devices", SectionKind::Device},
    {"monitoring", SectionKind::Monitoring},
    {"outputs", SectionKind::Outputs},
    {"calibration", SectionKind::Calibration},
};

// The name two spellings of one port share: the device a link (/dev/serial/by-id/...) points to,
// and a relative name (ttyUSB0, pts/3) is the device under /dev, as the serial port opens it.
std::string portKey(const std::string& name) {
    // A network port name is its own key: there is no file behind it to resolve.
    if (isNetworkPortName(name)) return name;
    QString path = QString::fromStdString(name);
#ifndef _WIN32
    // Outside Windows a bare name is taken as a device under /dev ("ttyUSB0" → "/dev/ttyUSB0"),
    // while "./x" and "../x" stay relative to the working folder.
    if (!path.startsWith('/') && !path.startsWith("./") && !path.startsWith("../")) {
        path = "/dev/" + path;
    }
#endif
    // canonicalFilePath follows links and is empty for a path that does not exist; then the path
    // as built is the key, so two spellings of a missing device compare only by text.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path.toStdString() : canonical.toStdString();
}

// The units file's rows, or nothing with the reasons on stderr. The file is read up to one byte
// past its limit, never more, so /dev/zero or a huge file is refused after that much.
std::optional<std::vector<UnitRow>> loadUnits(const QString& path,
                                              const std::vector<std::string>& ports) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cli::complain(kName, "cannot read the units file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
        return std::nullopt;
    }
    QByteArray text;
    // 64 KiB plus one byte, 65537: a file over the limit reaches readUnits exactly one byte too
    // long, never larger.
    const auto limit = static_cast<qint64>(kUnitsFileSizeLimit) + 1;
    while (text.size() < limit) {
        // Each read asks only for what is still missing up to the limit; an empty piece is either
        // the end or a failure, which the check after the loop tells apart.
        const QByteArray piece = file.read(limit - text.size());
        if (piece.isEmpty()) break;
        text += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        cli::complain(kName, "cannot read the units file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
        return std::nullopt;
    }
    const std::string name = path.toStdString();
    const UnitsReading reading = readUnits(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())), portKey);
    // Matching runs only on a reading without errors, so the errors shown are either the file's
    // own or the matching's, never both.
    std::vector<std::string> errors = reading.errors;
    UnitsMatch match;
    if (errors.empty()) {
        match = matchUnits(reading.rows, ports, portKey);
        errors = match.errors;
    }
    if (!errors.empty()) {
        // Every reason is shown with the file's name in front, then one closing line saying
        // nothing was sent.
        for (const std::string& error : errors) cli::complain(kName, name + ": " + error);
        cli::complain(kName, name + " cannot be used as it stands; nothing was sent");
        return std::nullopt;
    }
    // Warnings, such as two modules given the same slave address, are shown only when the file is
    // used, and do not stop the write.
    for (const std::string& warning : reading.warnings) {
        cli::complain(kName, name + ": warning: " + warning);
    }
    // One row per port in the ports' order, which the caller relies on when it copies rows to
    // targets by index.
    return match.rows;
}

// Each port's block of a dry run: a line that names it, then its differences as the single write
// prints them. A port that could not be compared has no block; its summary line says why.
bool printDryRun(const std::vector<PortWriteResult>& results) {
    for (const PortWriteResult& r : results) {
        // A port whose module was never read has no block, only its summary line.
        if (!r.asFound) continue;
        // A failed write to stdout ends the printing at once; the caller turns false into the
        // error exit.
        if (!cli::printOut("--- " + portLabel(r) + "\n")) return false;
        for (const Difference& d : r.changes) {
            if (!cli::printOut(differenceLine(d) + "\n")) return false;
        }
    }
    return true;
}

// --record DIR/: a folder for one record per port.
bool isRecordFolder(const QString& value) { return value.endsWith(QLatin1Char('/')); }

// The ending --record-format names (default pdf); nothing for a format there is no writer of.
std::optional<QString> recordEnding(const QString& format) {
    // Trimmed and lowercased, so " HTML " is html; an empty value, which is also what the parser
    // gives when the option is absent, means pdf.
    const QString f = format.trimmed().toLower();
    if (f.isEmpty() || f == QLatin1String("pdf")) return QStringLiteral(".pdf");
    if (f == QLatin1String("html")) return QStringLiteral(".html");
    if (f == QLatin1String("json")) return QStringLiteral(".json");
    return std::nullopt;
}

// Each port's record in `folder`, named for the port with what a file name cannot hold made "_"
// ("/dev/ttyUSB0" → "dev_ttyUSB0.pdf", "tcp://10.0.0.5:4001" → "tcp_10.0.0.5_4001.pdf"), a
// number added where two names would be the same.
std::vector<QString> recordsInFolder(const QString& folder, const QStringList& ports,
                                     const QString& ending) {
    std::vector<QString> paths;
    std::map<QString, int> used;
    for (const QString& port : ports) {
        QString name;
        // Only ASCII letters and digits, dots and dashes are kept; every other character,
        // including non-ASCII letters, becomes "_".
        for (const QChar c : port.trimmed()) {
            const bool kept = (c.isLetterOrNumber() && c.unicode() < 0x80) ||
                              c == QLatin1Char('.') || c == QLatin1Char('-');
            name += kept ? c : QLatin1Char('_');
        }
        // Leading "_" and "." are dropped so the name neither starts with a separator left by "/"
        // nor makes a hidden file or "..".
        while (name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.'))) {
            name.remove(0, 1);
        }
        // A port made only of dropped characters still gets a file name.
        if (name.isEmpty()) name = QStringLiteral("port");
        name.replace(QRegularExpression(QStringLiteral("_+")), QStringLiteral("_"));
        // The count per name numbers repeats: ports "a/b" and "a:b" both give "a_b", the second
        // becomes "a_b_2".
        const int n = ++used[name];
        if (n > 1) name += QLatin1Char('_') + QString::number(n);
        // The folder already ends in "/" (that is what made it a folder), so plain concatenation
        // forms the path.
        paths.push_back(folder + name + ending);
    }
    return paths;
}

// The ports of a write to several modules, each checked and none given twice; nothing, with the
// reason on stderr, when one is wrong.
std::optional<std::vector<PortTarget>> portTargets(const cli::LineOptions& line,
                                                   const QCommandLineParser& parser,
                                                   const QStringList& ports) {
    std::vector<PortTarget> targets;
    std::map<std::string, std::string> seen;  // a port's key → the name it was given as
    for (const QString& port : ports) {
        // Each port's own line settings are read; the first one that is wrong stops the whole
        // list.
        const cli::LineOptions::Read each = line.read(parser, port);
        if (!each.error.empty()) {
            cli::complain(kName, each.error);
            return std::nullopt;
        }
        // Keyed by portKey, so "/dev/ttyUSB0" and "ttyUSB0" collide; the message tells a literal
        // repeat from a second spelling of the same device.
        const auto [first, added] = seen.emplace(portKey(each.settings.name), each.settings.name);
        if (!added) {
            cli::complain(kName, "--port " + each.settings.name +
                                     (first->second == each.settings.name
                                          ? " is given twice"
                                          : " is the same port as --port " + first->second) +
                                     ": each module is written once");
            return std::nullopt;
        }
        // No tag and no slave address yet; run fills both from the units file when one is given.
        targets.push_back({each.settings, {}, std::nullopt});
    }
    return targets;
}

// Writes `target` to several modules at once, then prints each port's block of a dry run and
// one summary line per port on stdout, and counts them up on stderr; gives the exit status.
int writeSeveral(const Configuration& target, const WriteConfigurationJob::Options& options,
                 const std::vector<PortTarget>& targets, const cli::LineOptions::Read& settings,
                 std::size_t jobs,
                 const std::function<std::optional<std::string>(cli::HeadlessLine&)>& prepare,
                 const QString& file, const std::vector<QString>& recordPaths,
                 const EngineerFields& engineer) {
    const auto results =
        writeToPorts(kName, target, options, targets, settings.dtr, settings.rts, jobs, prepare);
    // No results at all means writeToPorts could not run; it has already said why.
    if (!results) return cli::kExitError;
    bool recordsWritten = true;
    // With no --record the list is empty and nothing is recorded; the bound on both sizes keeps
    // the indexes inside both vectors.
    for (std::size_t k = 0; k < recordPaths.size() && k < results->size(); ++k) {
        const PortWriteResult& r = (*results)[k];
        // A module never read has nothing to record; its summary line says why.
        if (!r.asFound) continue;
        WriteAccount account;
        account.file = file.toStdString();
        account.target = target;
        // The record shows the slave address this port was given rather than the file's one
        // address.
        if (r.slaveAddress) account.target.system.slaveAddress = *r.slaveAddress;
        account.options = options.write;
        account.dryRun = options.dryRun;
        account.line = targets[k].line;
        account.before = r.asFound;
        account.after = r.asLeft;
        account.written = r.written;
        account.succeeded = r.succeeded();
        // A failure, when there is one, is the record's message; otherwise the verdict is.
        account.message = r.failure.empty() ? r.verdict : r.failure;
        account.engineer = engineer;
        // The units file's tag takes the place of any --tag, which run refuses with several ports
        // anyway.
        if (!targets[k].tag.empty()) account.engineer.tag = targets[k].tag;  // the units file's
        // makeWriteRecord is given the done status and any other answer marks a failed record, but
        // the loop goes on so that the other ports still get theirs.
        if (makeWriteRecord(kName, recordPaths[k], account, cli::kExitDone) != cli::kExitDone) {
            recordsWritten = false;
        }
    }
    // The dry run's blocks come after the records, before the summary lines, all on stdout.
    if (options.dryRun && !printDryRun(*results)) return cli::kExitError;
    // Counted per outcome in a std::map, so the stderr sum lists outcomes in the enum's order,
    // e.g. "3 modules: 2 …, 1 …".
    std::map<PortOutcome, int> counts;
    for (const PortWriteResult& r : *results) {
        if (!cli::printOut(summaryLine(r) + "\n")) return cli::kExitError;
        ++counts[r.outcome];
    }
    std::string sum;
    for (const auto& [outcome, count] : counts) {
        sum += (sum.empty() ? "" : ", ") + std::to_string(count) + " " +
               std::string(outcomeName(outcome));
    }
    std::fprintf(stderr, "kt730-config write: %zu %s: %s%s\n", results->size(),
                 results->size() == 1 ? "module" : "modules", sum.c_str(),
                 options.dryRun ? "; nothing was sent (dry run)" : "");
    // A record that could not be made turns the exit into an error even when every module
    // succeeded.
    return recordsWritten ? bulkExitStatus(*results) : cli::kExitError;
}

int run(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a configuration file to the module: reads the module first, sends only the "
        "settings that differ, then reads it back and compares. The identity and line (slave "
        "address, baud rates, parities) and the calibration are written only when asked for; the "
        "production data never. Exit status 0 when written (or, with --dry-run, nothing "
        "differs), 1 when --dry-run finds differences, 2 on any error.");
    const QCommandLineOption help = parser.addHelpOption();
    // LineOptions adds the port and line options to the parser itself and later reads them back
    // from it.
    const cli::LineOptions line(parser);
    const QCommandLineOption dryRun("dry-run", "Print what would change; send no set command.");
    const QCommandLineOption noVerify(
        "no-verify",
        "Do not read the whole module back afterwards (a setting whose answer was unclear is "
        "still read back at once).");
    const QCommandLineOption identity(
        "include-identity",
        "Also write the Modbus slave address and each RS485 port's baud rate and parity, last; "
        "when the port the tool is on changes, it reopens at the new settings to read back.");
    const QCommandLineOption calibration(
        "include-calibration",
        "Also write the current outputs' 4 mA and 20 mA calibration, which belongs to one unit's "
        "hardware.");
    const QCommandLineOption only(
        "only",
        "Write only SECTION: identity, system, coefficients, devices, monitoring, outputs or "
        "calibration (repeatable; identity and calibration still need their --include option).",
        "SECTION");
    const QCommandLineOption record(
        "record",
        "Also write the record of the write to FILE, in the format its name ends in (.pdf, .html "
        "or .json): the settings as found, the changes, the settings as left and the verdict. "
        "Made whatever the outcome once the module was read; checked before anything is sent.",
        "FILE");
    const QCommandLineOption jobs(
        "jobs",
        "With several --port options: write to at most N modules at once (default: all of them).",
        "N");
    const QCommandLineOption units(
        "units",
        "Give each module its own slave address (with --include-identity): a CSV file with a "
        "header line and the columns port and slave_address, and optionally tag, one line per "
        "--port.",
        "FILE.csv");
    const QCommandLineOption recordFormat(
        "record-format",
        "With --record DIR/: the records' format, pdf (the default), html or json.", "FORMAT");
    const QCommandLineOption site("site", "With --record: the site the module serves.", "TEXT");
    const QCommandLineOption tag(
        "tag",
        "With --record and one --port: the module's tag on the site (with several, the units "
        "file's tag column gives each module its own).",
        "TEXT");
    const QCommandLineOption engineer("engineer", "With --record: who commissioned it.", "TEXT");
    const QCommandLineOption note(
        "note", "With --record: a note for the record (line breaks are kept).", "TEXT");
    for (const auto* option : {&dryRun, &noVerify, &identity, &calibration, &only, &jobs, &units,
                               &record, &recordFormat, &site, &tag, &engineer, &note}) {
        parser.addOption(*option);
    }
    // The subcommand's own name comes through as the first positional argument, which the mid(1)
    // below drops.
    parser.addPositionalArgument("write", "This command.", "write");
    // The description is set again here to add the several-ports text after the first paragraph.
    parser.setApplicationDescription(
        parser.applicationDescription() +
        "\n\nWith --port given more than once, each module is written on its own line at the "
        "same time, with the same rules; a port that fails never stops the others. Progress "
        "goes to stderr, one line per event and port; at the end stdout holds one line per port "
        "(the port, unchanged, written, differs, failed, unreachable or cancelled, the settings "
        "written, whether they were read back, and why a port failed). Exit status 0 when every "
        "module succeeded, 1 when a dry run finds differences on any, 2 when any failed.");
    parser.addPositionalArgument("FILE", "The configuration file to write (- for standard input).");
    // parseOrExit gives a status when the run should stop there, after help or a parse error.
    if (const auto status = cli::parseOrExit(parser, arguments, help)) return *status;
    const QStringList files = parser.positionalArguments().mid(1);
    // Exactly one file: none and two are both refused.
    if (files.size() != 1) {
        cli::complain(kName, "give one configuration FILE to write");
        return cli::kExitError;
    }
    WriteConfigurationJob::Options options;
    options.write.includeIdentity = parser.isSet(identity);
    options.write.includeCalibration = parser.isSet(calibration);
    // Every --only value must be known; the first unknown one stops the run with the list of
    // names.
    for (const QString& name : parser.values(only)) {
        const auto found = kSections.find(name.toLower());
        if (found == kSections.end()) {
            cli::complain(kName, "--only " + name.toStdString() +
                                     ": the sections are identity, system, coefficients, devices, "
                                     "monitoring, outputs and calibration");
            return cli::kExitError;
        }
        options.write.only.insert(found->second);
    }
    options.verify = !parser.isSet(noVerify);
    options.dryRun = parser.isSet(dryRun);
    const QStringList ports = line.ports(parser);
    // The first port's settings stand for all; each port's own are read when its job starts.
    const cli::LineOptions::Read settings = line.read(parser, ports.value(0));
    if (!settings.error.empty()) {
        cli::complain(kName, settings.error);
        return cli::kExitError;
    }
    options.line = settings.settings;
    // --units alone makes the write one to several modules, so a units file with a single port
    // also goes through writeToPorts.
    const bool several = ports.size() > 1 || parser.isSet(units);
    // The job limit defaults to the number of ports; --jobs 10 with three ports still gives 3.
    std::size_t jobLimit = static_cast<std::size_t>(ports.size());
    std::vector<PortTarget> targets;
    if (parser.isSet(jobs)) {
        bool number = false;
        // Trimmed before parsing, so " 2 " is 2; anything not a whole number, and 0 or less, is
        // refused.
        const int n = parser.value(jobs).trimmed().toInt(&number);
        if (!number || n < 1) {
            cli::complain(kName, "--jobs " + parser.value(jobs).toStdString() +
                                     ": how many modules at once, a whole number from 1");
            return cli::kExitError;
        }
        jobLimit = std::min(jobLimit, static_cast<std::size_t>(n));
    }
    if (several) {
        // The units file's slave addresses would never be sent without --include-identity, so the
        // pair is refused rather than ignored.
        if (parser.isSet(units) && !options.write.includeIdentity) {
            cli::complain(kName,
                          "--units gives each module its slave address, which is written only "
                          "with --include-identity: add it, or leave --units out");
            return cli::kExitError;
        }
        // An empty --only means every section; a non-empty one must name identity for the slave
        // addresses to go out.
        if (parser.isSet(units) && !options.write.only.empty() &&
            options.write.only.count(SectionKind::Line) == 0) {
            cli::complain(kName,
                          "--units gives each module its slave address, which --only leaves out: "
                          "add --only identity, or leave --units out");
            return cli::kExitError;
        }
        // The ports are checked only on the several path; the single path checks its one port when
        // it opens it.
        const auto checked = portTargets(line, parser, ports);
        if (!checked) return cli::kExitError;
        targets = *checked;
    }
    // The file is checked whole before the port is touched: a bad file sends nothing.
    const auto target = loadConfigurationFile(kName, files.first());
    if (!target) return cli::kExitError;
    // Only a trailing "/" makes --record a folder; "records" without it is a file name.
    const bool recordFolder = parser.isSet(record) && isRecordFolder(parser.value(record));
    if (parser.isSet(recordFormat) && !recordFolder) {
        cli::complain(kName,
                      "--record-format goes with --record DIR/ (a folder, one record per "
                      "port); a record file's format is its name's ending");
        return cli::kExitError;
    }
    // With several ports one file cannot hold every record, so a folder is required.
    if (parser.isSet(record) && several && !recordFolder) {
        cli::complain(kName, "--record " + parser.value(record).toStdString() +
                                 ": with several --port options, name a folder ending in / (e.g. "
                                 "--record records/), where each port's record is written");
        return cli::kExitError;
    }
    // The record's own fields mean nothing without a record; names().first() gives the option's
    // name for the message.
    for (const auto* field : {&site, &tag, &engineer, &note}) {
        if (parser.isSet(*field) && !parser.isSet(record)) {
            cli::complain(kName, "--" + field->names().first().toStdString() +
                                     " is a field of the write's record: give --record FILE too");
            return cli::kExitError;
        }
    }
    if (parser.isSet(tag) && several) {
        cli::complain(kName,
                      "--tag names one module: with several --port options give each module its "
                      "tag in the --units file's tag column");
        return cli::kExitError;
    }
    // An option given with empty text gives an empty string, not nothing, so the record can tell
    // "given as empty" from "not given".
    const auto fieldText = [&parser](const QCommandLineOption& option) {
        return parser.isSet(option) ? std::optional(parser.value(option).toStdString())
                                    : std::nullopt;
    };
    const EngineerFields fields{fieldText(site), fieldText(tag), fieldText(engineer),
                                fieldText(note)};
    std::vector<QString> recordPaths;  // one for each port, in the order given
    if (recordFolder) {
        // Without --record-format the value is empty, which recordEnding takes as pdf.
        const auto ending = recordEnding(parser.value(recordFormat));
        if (!ending) {
            cli::complain(kName, "--record-format " + parser.value(recordFormat).toStdString() +
                                     ": the formats are pdf, html and json");
            return cli::kExitError;
        }
        QStringList names;
        for (const QString& port : ports) names << port;
        recordPaths = recordsInFolder(parser.value(record), names, *ending);
    } else if (parser.isSet(record)) {
        recordPaths.push_back(parser.value(record));
    }
    // Every record path is checked before the module is touched, so a record that could not be
    // written stops the run before anything is sent.
    for (const QString& path : recordPaths) {
        if (const auto error = checkWriteRecord(path)) {
            cli::complain(kName, *error + "; nothing was sent");
            return cli::kExitError;
        }
    }
    if (parser.isSet(units)) {  // which makes the write one to several modules
        std::vector<std::string> names;
        // The names come from the checked targets, in the order the ports were given, for
        // matchUnits to line rows up against.
        for (const PortTarget& t : targets) names.push_back(t.line.name);
        const auto rows = loadUnits(parser.value(units), names);
        if (!rows) return cli::kExitError;
        // Relies on loadUnits giving exactly one row per port in that order; --units always makes
        // the write one to several, so targets is filled.
        for (std::size_t k = 0; k < targets.size(); ++k) {
            targets[k].tag = (*rows)[k].tag;
            targets[k].slaveAddress = (*rows)[k].slaveAddress;
        }
    }
    // Only a note: the production data is never written, so unknown values there stop nothing.
    if (!target->production.serialNumber || !target->production.inspector) {
        std::fprintf(stderr,
                     "kt730-config write: note: the file's production data is unknown (null); "
                     "there is nothing to send (the production data is never written)\n");
    }
    // Each device slot whose custom settings are unknown gets a note, numbered by its index from
    // 0; the write still goes ahead.
    for (std::size_t n = 0; n < target->devices.size(); ++n) {
        if (target->devices[n].customKnown) continue;
        std::fprintf(stderr,
                     "kt730-config write: note: the file's custom meter settings (read commands, "
                     "parse format) of device slot %zu are unknown (null); there is nothing to "
                     "send for them\n",
                     n);
    }
    // Each port's session shows its traffic as the line options ask; the lambda holds references
    // to line and parser, which outlive the call.
    if (several) {
        return writeSeveral(
            *target, options, targets, settings, jobLimit,
            [&](cli::HeadlessLine& session) { return line.showTraffic(parser, session); },
            files.first(), recordPaths, fields);
    }

    cli::HeadlessLine session(kName);
    // open gives a status when the port could not be opened, and the run ends with it, before any
    // record.
    if (const auto status = line.open(parser, session, kName)) return *status;
    WriteConfigurationJob job(*target, options,
                              QCoreApplication::applicationVersion().toStdString());
    const cli::JobOutcome outcome = cli::runJob(kName, job, session.client());
    // The record of the write, when asked for, whatever its outcome.
    const auto recorded = [&](int status, std::optional<Configuration> after, std::string message) {
        if (recordPaths.empty()) return status;
        WriteAccount account{files.first().toStdString(),
                             *target,
                             options.write,
                             options.dryRun,
                             options.line,
                             std::nullopt,
                             std::move(after),
                             job.written(),
                             status != cli::kExitError,
                             std::move(message),
                             fields};
        // The module as found goes in only when the job got as far as reading it.
        if (job.hasBefore()) account.before = job.before();
        return makeWriteRecord(kName, recordPaths.front(), account, status);
    };
    // A job that did not end as Done still gets its record, with whatever it read back.
    if (outcome.end != JobEnd::Done) {
        cli::complain(kName, outcome.message);
        return recorded(cli::kExitError, job.after(), outcome.message);
    }
    if (options.dryRun) {
        DiffScope scope;
        // Line and calibration differences are shown only when their --include option is given, as
        // they would otherwise never be written.
        scope.line = options.write.includeIdentity;
        scope.calibration = options.write.includeCalibration;
        int shown = 0;
        for (const Difference& d : differences(job.before(), *target, scope)) {
            // With --only, differences in other sections are skipped, so the count matches what
            // would be sent.
            if (!options.write.only.empty() && options.write.only.count(d.section.kind) == 0) {
                continue;
            }
            if (!cli::printOut(differenceLine(d) + "\n")) {
                return recorded(cli::kExitError, {}, outcome.message);
            }
            ++shown;
        }
        // The last line sums up, on stderr with the other messages, so that stdout stays the list.
        const std::size_t commands = planWrite(job.before(), *target, options.write).size();
        std::fprintf(stderr, "kt730-config write: dry run: %s; nothing was sent\n",
                     shown == 0 ? "the module already holds these settings"
                                : (std::to_string(shown) +
                                   (shown == 1 ? " setting differs" : " settings differ") +
                                   ", to be written with " + std::to_string(commands) +
                                   (commands == 1 ? " set command" : " set commands"))
                                      .c_str());
        // Exit 0 when nothing differs, the differences status when something does.
        return recorded(shown == 0 ? cli::kExitDone : cli::kExitDifferences, {}, outcome.message);
    }
    std::fprintf(stderr, "kt730-config write: %s\n", outcome.message.c_str());
    // Set when the write changed the line the tool is on; the old settings no longer reach the
    // module.
    if (const auto& next = job.reopenAt()) {
        std::fprintf(stderr,
                     "kt730-config write: the module's port now runs at %d baud; reopening "
                     "there to read it back\n",
                     next->baudRate);
        // Reopening at the new settings can fail; the write itself is then done but unconfirmed,
        // which is recorded as an error.
        if (const auto error = session.reopen(*next)) {
            cli::complain(kName, *error);
            return recorded(cli::kExitError, {}, outcome.message + "; reopening failed: " + *error);
        }
        // A line command whose answer was unclear is only known once read back here.
        if (options.verify || job.lineUnconfirmed()) {
            // Reading back at the new settings is the only way to confirm the line commands.
            const auto after = readModule(kName, session);
            if (!after) {
                return recorded(cli::kExitError, {},
                                outcome.message + "; reading it back at the new settings failed");
            }
            // Planning again against what was read back: any command still left is a setting the
            // module does not hold, and the first one names it.
            const auto left = planWrite(*after, *target, options.write);
            if (!left.empty()) {
                const std::string why =
                    "the module does not hold every setting written, e.g. " + left.front().what;
                cli::complain(kName, why);
                return recorded(cli::kExitError, after, outcome.message + "; " + why);
            }
            return recorded(cli::kExitDone, after,
                            outcome.message + "; read back at the new settings");
        }
    }
    // Without a reopen the job's own read-back, if any, goes into the record.
    return recorded(cli::kExitDone, job.after(), outcome.message);
}

}  // namespace

// The subcommand's name, line of help and run, with a check on the raw arguments that is true when
// --record ends in ".pdf", or names a folder without --record-format html or json.
cli::Subcommand writeCommand() {
    return {"write", "write a configuration file to the module, only what differs", &run,
            [](const QStringList& arguments) {
                // A folder of records is PDF unless --record-format says otherwise.
                return cli::optionValueEndsWith(arguments, {"--record"}, ".pdf") ||
                       (cli::optionValueEndsWith(arguments, {"--record"}, "/") &&
                        !cli::optionValueEndsWith(arguments, {"--record-format"}, "html") &&
                        !cli::optionValueEndsWith(arguments, {"--record-format"}, "json"));
            }};
}

}  // namespace kt730::config
