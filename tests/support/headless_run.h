#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kt730::testing {

// What a run of the program gave.
struct HeadlessRun {
    int status = -1;
    QString out;
    QString err;
};

// Gives `process` this environment less DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM, as a
// subcommand runs over SSH or in a script: it never needs a window system.
inline void makeHeadless(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
}

// kt730-config run headless (makeHeadless). `input` goes to its standard input.
inline HeadlessRun runHeadless(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    makeHeadless(process);
    process.start(QStringLiteral(KT730_CONFIG_PATH), arguments);
    HeadlessRun run;
    if (!process.waitForStarted(10000)) return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

}  // namespace kt730::testing
