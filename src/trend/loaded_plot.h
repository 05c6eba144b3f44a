#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kt730::trend {

class TrendPlot;
class TrendPlotData;

// The library that draws the trend's plot (QCustomPlot, and Qt PrintSupport under it) is not
// linked into the program: it sits in a module of its own, loaded when the Trend window first
// needs its plot, so that the main window starts and idles without it and `kt730-config trend`
// never loads it. The module makes the plot with one function of this type, named
// kPlotFactoryName; the TrendPlot it builds on is the program's own.
using PlotFactory = TrendPlot* (*)(const TrendPlotData& plotted, QWidget* parent);
inline constexpr char kPlotFactoryName[] = "kt730_make_trend_plot";

// Loads the module unless it has loaded already: an empty text when the plot can be made, else
// the message that says what is missing ("The trend's plot could not be loaded: ..."). A module
// that would not load is tried again on the next call.
QString loadTrendPlot();

// The module's file once it has loaded, else an empty text.
QString loadedTrendPlot();

// The module's file name, which is looked for in each of the folders below.
QString plotModuleFile();

// The folders the module is looked for in, in order: beside the program (the build tree, where
// tests and benchmarks have a copy beside them too), then where the package installs it. A test
// names other folders here; an empty list goes back to those two.
QStringList plotModuleFolders();
void setPlotModuleFolders(QStringList folders);

}  // namespace kt730::trend
