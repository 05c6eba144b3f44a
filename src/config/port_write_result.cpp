/*
 * Turns one port's ended write into the data and the line a summary reports. takeWriteJob copies
 * from the job the module as found and as left, the planned set commands and the counts, and works
 * out again the differences between the module as found and the target, kept to the write's scope.
 * summaryLine then builds one line from portLabel, the outcome's name and, depending on the
 * outcome, the written and read-back phrases or the failure flattened by oneLine. The outcome,
 * readBack, verdict and failure are set by the caller, not here.
 */
#include "config/port_write_result.h"

#include <algorithm>

namespace kt730::config {

namespace {

std::string readBackText(const PortWriteResult& r) {
    switch (r.readBack) {
        case ReadBack::Whole:
            return "read back";
        case ReadBack::Mismatch:
            return "read back, but the module does not hold them all";
        case ReadBack::Unclear:
            // Only the count confirmed by reading is named; the rest of the written commands are
            // said to be not read back.
            return std::to_string(r.confirmedByReading) +
                   " read back (their answers were unclear), the rest not read back";
        case ReadBack::None:
            break;
    }
    // Reached for ReadBack::None and for any value outside the enum.
    return "not read back";
}

std::string writtenText(const PortWriteResult& r) {
    // All of the plan written names only the count; part of it names both the count written and
    // the plan's size.
    if (r.written == 0) return "nothing written";
    if (r.written == r.plan.size()) return settingCount(r.written) + " written";
    return std::to_string(r.written) + " of " + settingCount(r.plan.size()) + " written";
}

}  // namespace

// The loop runs while at <= size, so a last line without a newline is taken too. A text ending in
// '\n' gives one more, empty piece, which is dropped as blank. For example, "cannot open X:\nNo
// such file\n" gives "cannot open X: No such file", and "a\nb" gives "a. b".
std::string oneLine(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line;
        for (const char c : text.substr(at, end - at)) {
            const auto u = static_cast<unsigned char>(c);
            // A tab or '\r' becomes a blank, so it is trimmed at a line's ends or left as one
            // space inside it.
            line += (u < 0x20 || u == 0x7F) ? ' ' : c;
        }
        at = end + 1;
        const std::size_t first = line.find_first_not_of(' ');
        // A line of blanks only is skipped, so it adds no separator.
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(' ') - first + 1);
        if (!out.empty()) {
            const char last = out.back();
            // The separator depends on the last character already written, so a line that ends in
            // a stop or a colon is not given a second one.
            out += (last == '.' || last == ':' || last == ';' || last == '!' || last == '?') ? " "
                                                                                             : ". ";
        }
        out += line;
    }
    return out;
}

void takeWriteJob(const WriteConfigurationJob& job, const Configuration& target,
                  const WriteOptions& options, PortWriteResult& result) {
    // Cleared first, so a result that is used again keeps no differences from an earlier write.
    result.changes.clear();
    // Without a read before the write, asFound is left as it was and changes stay empty; the plan,
    // the counts and asLeft are always copied.
    if (job.hasBefore()) {
        result.asFound = job.before();
        DiffScope scope;
        scope.line = options.includeIdentity;
        scope.calibration = options.includeCalibration;
        for (Difference& d : differences(job.before(), target, scope)) {
            // An empty `only` set keeps every section; otherwise a difference is kept only when
            // its section's kind is named.
            if (options.only.empty() || options.only.count(d.section.kind) > 0) {
                result.changes.push_back(std::move(d));
            }
        }
    }
    result.plan = job.plan();
    result.written = job.written();
    result.confirmedByReading = job.readBack();
    result.asLeft = job.after();
}

std::string_view outcomeName(PortOutcome outcome) {
    switch (outcome) {
        case PortOutcome::Unchanged:
            return "unchanged";
        case PortOutcome::Written:
            return "written";
        case PortOutcome::Differs:
            return "differs";
        case PortOutcome::Failed:
            return "failed";
        case PortOutcome::Unreachable:
            return "unreachable";
        case PortOutcome::Cancelled:
            return "cancelled";
    }
    return "failed";
}

std::string portLabel(const PortWriteResult& result) {
    std::string extra = result.tag;
    // The tag and the slave address are joined by ", " inside brackets: tag "pump-2" with address
    // 12 gives "[pump-2, slave address 12]", the address alone gives "[slave address 12]", and
    // neither gives the bare port.
    if (result.slaveAddress) {
        extra += (extra.empty() ? "" : ", ") + std::string("slave address ") +
                 std::to_string(*result.slaveAddress);
    }
    return extra.empty() ? result.port : result.port + " [" + extra + "]";
}

std::string summaryLine(const PortWriteResult& r) {
    std::string line = portLabel(r) + ": " + std::string(outcomeName(r.outcome)) + "; ";
    switch (r.outcome) {
        case PortOutcome::Unchanged:
            return line + "nothing written; the module already holds these settings";
        case PortOutcome::Differs:
            // The differences and the set commands are counted apart, from changes and from plan.
            return line + settingsDiffer(r.changes.size()) + ", to be written with " +
                   std::to_string(r.plan.size()) +
                   (r.plan.size() == 1 ? " set command" : " set commands") + "; nothing sent";
        case PortOutcome::Written:
            return line + writtenText(r) + "; " + readBackText(r);
        case PortOutcome::Unreachable:
            return line + "nothing written; " + oneLine(r.failure);
        case PortOutcome::Failed:
        case PortOutcome::Cancelled:
            // Failed and Cancelled show how far the writing got before the reason; Unreachable
            // leaves out the read back.
            return line + writtenText(r) + "; " + readBackText(r) + "; " + oneLine(r.failure);
    }
    return line;
}

}  // namespace kt730::config
