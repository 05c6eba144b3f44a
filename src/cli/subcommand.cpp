/*
 * Scans a command line for an option whose value ends in a given suffix, accepting the three
 * spellings the declaration names.
 */
#include "cli/subcommand.h"

namespace kt730::cli {

bool optionValueEndsWith(const QStringList& arguments, const QStringList& options,
                         const QString& ending) {
    const auto ends = [&](const QString& value) {
        return value.endsWith(ending, Qt::CaseInsensitive);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) return false;
        for (const QString& option : options) {
            if (argument == option) {
                // A separate value is looked at only when one follows, so a trailing "--record"
                // with nothing after it matches nothing.
                if (i + 1 < arguments.size() && ends(arguments[i + 1])) return true;
            } else if (argument.startsWith(option + QLatin1Char('='))) {
                if (ends(argument.mid(option.size() + 1))) return true;
            } else if (option.size() == 2 && argument.startsWith(option) &&
                       !argument.startsWith(QLatin1String("--"))) {
                // A short option with its value joined: "-orecord.pdf".
                if (ends(argument.mid(2))) return true;
            }
        }
    }
    return false;
}

}  // namespace kt730::cli
