#include "trend/loaded_plot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <stdexcept>
#include <utility>

#include "trend/trend_plot.h"

namespace kt730::trend {

namespace {

// The module's file name and, relative to the program's folder, where the package installs it:
// both from the build (src/trend/plot_module/CMakeLists.txt).
const QString kModuleFile = QStringLiteral(KT730_PLOT_MODULE_FILE);
const QString kInstalledFolder = QStringLiteral(KT730_PLOT_MODULE_INSTALL_DIR);

// The message when the plot cannot be had, in the window's language.
QString notLoaded(const QString& why) {
    return QCoreApplication::translate("kt730::trend", "The trend's plot could not be loaded: %1")
        .arg(why);
}

// Once loaded, the module stays for the rest of the run (QLibrary leaves it loaded).
PlotFactory loadedFactory = nullptr;
QString loadedFile;
QStringList chosenFolders;

}  // namespace

QStringList plotModuleFolders() {
    if (!chosenFolders.isEmpty()) return chosenFolders;
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + QLatin1Char('/') + kInstalledFolder)};
}

void setPlotModuleFolders(QStringList folders) { chosenFolders = std::move(folders); }

QString loadTrendPlot() {
    if (loadedFactory != nullptr) return {};
    const QStringList folders = plotModuleFolders();
    for (const QString& folder : folders) {
        const QString file = QDir(folder).filePath(kModuleFile);
        if (!QFileInfo::exists(file)) continue;
        // The first module found is the one: one that is there but does not load (a library it
        // needs is missing, the file is damaged) is reported, not passed over for another.
        QLibrary module(file);
        if (!module.load()) return notLoaded(module.errorString());
        auto factory = reinterpret_cast<PlotFactory>(module.resolve(kPlotFactoryName));
        if (factory == nullptr) {
            const QString error = module.errorString();
            module.unload();
            return notLoaded(error);
        }
        loadedFactory = factory;
        loadedFile = file;
        return {};
    }
    return notLoaded(QCoreApplication::translate("kt730::trend", "%1 is in none of the folders %2.")
                         .arg(kModuleFile, folders.join(QStringLiteral(", "))));
}

QString loadedTrendPlot() { return loadedFile; }

QString plotModuleFile() { return kModuleFile; }

TrendPlot* makeTrendPlot(const TrendPlotData& plotted, QWidget* parent) {
    if (const QString problem = loadTrendPlot(); !problem.isEmpty()) {
        throw std::runtime_error(problem.toStdString());
    }
    return loadedFactory(plotted, parent);
}

}  // namespace kt730::trend
