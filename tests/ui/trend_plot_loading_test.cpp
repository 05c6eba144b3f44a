// The trend's plot library is loaded when the Trend window first opens, never at start-up: a
// program that links it again fails here. A module that is missing or will not load leaves the
// window shut with a message saying what is missing, and is tried again at the next opening.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

#include "support/window_fixture.h"
#include "trend/loaded_plot.h"
#include "trend/trend_window.h"

using kt730::testing::WindowFixture;
using kt730::trend::TrendWindow;

namespace {

// The plot's module and the libraries only it brings.
const QStringList kPlotLibraries = {QStringLiteral("/kt730-trend-plot.so"),
                                    QStringLiteral("/libQCustomPlotQt6.so"),
                                    QStringLiteral("/libQt6PrintSupport.so")};

// The plot's libraries that are mapped into this process.
QStringList mappedPlotLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("/proc/self/maps unreadable")};
    const QString text = QString::fromLocal8Bit(maps.readAll());
    QStringList found;
    for (const QString& library : kPlotLibraries) {
        if (text.contains(library)) found << library;
    }
    return found;
}

}  // namespace

class TrendPlotLoadingTest : public QObject {
    Q_OBJECT

  private slots:
    void loadedWhenTheTrendFirstOpens() {
        // The module beside this test, as the program has it beside itself.
        const QFileInfo module(
            QDir(QCoreApplication::applicationDirPath()).filePath(kt730::trend::plotModuleFile()));
        QVERIFY2(module.exists(), qPrintable(module.filePath()));
        WindowFixture f;
        f.window.show();
        QCOMPARE(mappedPlotLibraries(), QStringList());

        // A folder without the module, one whose module is no library, and one whose module
        // needs a library that is not installed (the real module, the plot library's name in
        // it changed): the window stays shut, the message names what is missing, and nothing
        // is loaded.
        QTemporaryDir empty;
        QTemporaryDir damaged;
        QTemporaryDir lacking;
        const QString damagedModule = damaged.filePath(module.fileName());
        const QString lackingModule = lacking.filePath(module.fileName());
        QByteArray image;
        {
            QFile real(module.filePath());
            QVERIFY(real.open(QIODevice::ReadOnly));
            image = real.readAll();
        }
        const QByteArray needed = "libQCustomPlotQt6.so";
        const QByteArray absent = "libQCustomPlotQtX.so";
        QVERIFY(image.contains(needed));
        for (const auto& [path, bytes] :
             {std::pair{damagedModule, QByteArray("not a shared object")},
              std::pair{lackingModule, QByteArray(image).replace(needed, absent)}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const QString notLoaded = QStringLiteral("The trend's plot could not be loaded: ");
        const struct {
            QString folder;
            QString message;  // how it starts: the reason after the file's name is the system's
            QString names;    // what it names as missing
        } missing[] = {
            {empty.path(),
             notLoaded + QStringLiteral("%1 is in none of the folders %2.")
                             .arg(module.fileName(), empty.path()),
             module.fileName()},
            {damaged.path(),
             notLoaded + QStringLiteral("Cannot load library %1: ").arg(damagedModule),
             damagedModule},
            {lacking.path(),
             notLoaded + QStringLiteral("Cannot load library %1: ").arg(lackingModule),
             QString::fromLatin1(absent)},
        };
        for (const auto& c : missing) {
            kt730::trend::setPlotModuleFolders({c.folder});
            f.messages.shown.clear();
            f.click("hartTrendButton");
            QCOMPARE(f.messages.shown.size(), std::size_t{1});
            const QString shown = QString::fromStdString(f.messages.shown.front());
            QVERIFY2(shown.startsWith(c.message), qPrintable(shown));
            QVERIFY2(shown.contains(c.names), qPrintable(shown));
            QVERIFY(f.window.findChildren<TrendWindow*>().isEmpty());
            QCOMPARE(mappedPlotLibraries(), QStringList());
            QVERIFY(kt730::trend::loadedTrendPlot().isEmpty());
        }

        // The module found beside the program at the next opening: the window opens, its
        // libraries loaded now.
        kt730::trend::setPlotModuleFolders({});
        f.messages.shown.clear();
        f.click("modbusTrendButton");
        const auto windows = f.window.findChildren<TrendWindow*>();
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.front()->isVisible());
        QVERIFY(f.messages.shown.empty());
        QCOMPARE(mappedPlotLibraries(), kPlotLibraries);
        QCOMPARE(kt730::trend::loadedTrendPlot(), module.filePath());
    }
};

QTEST_MAIN(TrendPlotLoadingTest)
#include "trend_plot_loading_test.moc"
