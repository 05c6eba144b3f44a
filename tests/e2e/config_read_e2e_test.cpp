// Reading a module's whole configuration through the module client, against the simulator.
#include <QElapsedTimer>
#include <QtTest>

#include "config/config_read_job.h"
#include "link/module_client.h"
#include "link/qt_clock.h"
#include "link/qt_serial_port.h"
#include "support/sim_process.h"

using kt730::JobEnd;
using kt730::config::Configuration;
using kt730::config::ReadConfigurationJob;
using kt730::testing::SimProcess;

namespace {

// What one read ended with; end starts as Failed, so a port that cannot open or a job that never
// ends still reads as a failure.
struct Outcome {
    JobEnd end = JobEnd::Failed;
    std::string message;
    int progressSteps = 0;
};

// Opens the simulator's device with default port settings but its name, puts a module client on
// it, starts the job and spins the event loop until the end callback sets done, for up to 20 s.
Outcome readFrom(const SimProcess& sim, ReadConfigurationJob& job) {
    kt730::QtClock clock;
    kt730::QtSerialPort port;
    kt730::PortSettings settings;
    settings.name = sim.device().toStdString();
    Outcome outcome;
    // When the port cannot open, the job is never started and the outcome carries the open error
    // with end still Failed.
    if (const auto error = port.open(settings)) {
        outcome.message = *error;
        return outcome;
    }
    kt730::ModuleClient client(clock, port, nullptr, settings.baudRate);
    bool done = false;
    // Both callbacks write into outcome and done by reference, so they must have run before
    // readFrom returns; the wait below gives them the event loop to run in.
    job.start(
        client, [&](const kt730::JobProgress&) { ++outcome.progressSteps; },
        [&](JobEnd end, const std::string& message) {
            outcome.end = end;
            outcome.message = message;
            done = true;
        });
    // On timeout, end stays Failed and the message is "no end", telling a hang apart from a
    // reported failure.
    if (!QTest::qWaitFor([&] { return done; }, 20000)) outcome.message = "no end";
    return outcome;
}

}  // namespace

class ConfigReadE2eTest : public QObject {
    Q_OBJECT

  private slots:
    // The simulator's factory settings, read back section by section.
    void readsTheFactorySettings() {
        SimProcess sim;
        QVERIFY(!sim.device().isEmpty());
        // The second argument gives the read's timestamp, so readAt can be compared exactly below.
        ReadConfigurationJob job("6.0.0", [] { return std::string("2026-12-13T00:00:00Z"); });
        const Outcome outcome = readFrom(sim, job);
        QCOMPARE(outcome.end, JobEnd::Done);
        // The progress callback is expected once for each request the job sends.
        QCOMPARE(outcome.progressSteps, ReadConfigurationJob::requestCount());

        const Configuration& c = job.configuration();
        QCOMPARE(c.identification, std::string("QV:KT730-T-B-2,V1.00"));
        QCOMPARE(c.readAt, std::string("2026-12-13T00:00:00Z"));
        QCOMPARE(c.system.rs485a.baudCode, 3);
        QCOMPARE(c.system.rs485b.responseTimeCode, 3);
        QCOMPARE(c.system.slaveAddress, 1);
        QCOMPARE(c.system.pollingInterval, 50);
        QCOMPARE(c.coefficients.variable1, std::string("0.001"));
        QCOMPARE(c.coefficients.variables2to4[2], std::string("1.000"));
        QVERIFY(c.devices[0].enabled);
        QVERIFY(!c.devices[1].enabled);
        QCOMPARE(c.devices[4].masterRole, 1);
        QCOMPARE(c.devices[4].meterType, 1);
        QCOMPARE(c.devices[4].preambles, 5);
        QCOMPARE(c.devices[4].bufferClearTime, 60);
        QCOMPARE(c.devices[2].addressBits, 8);
        QVERIFY(c.monitoring[5].bytes.empty());
        QCOMPARE(c.outputs[0].channel, 1);
        QCOMPARE(c.outputs[1].channel, 0);
        QCOMPARE(c.outputs[1].calibration20mA, 4000);
        QCOMPARE(c.production.inspector, 1);
    }

    // A module that does not answer ends the read at its first section, saying which.
    void aSilentModuleFailsTheReadAtItsFirstSection() {
        SimProcess sim({"--silent"});
        ReadConfigurationJob job("6.0.0", {});
        const Outcome outcome = readFrom(sim, job);
        QCOMPARE(outcome.end, JobEnd::Failed);
        // The failure message names the first section, so the job stops there rather than trying
        // the rest.
        QCOMPARE(outcome.message, std::string("Reading the identification: no reply in time"));
    }
};

QTEST_GUILESS_MAIN(ConfigReadE2eTest)
#include "config_read_e2e_test.moc"
