#pragma once

#include "trend/trend_plot.h"

namespace kt730::trend {

// The trend's plot on Qt Charts, which the benchmark measures next to the program's.
TrendPlot* makeQtChartsTrendPlot(const TrendPlotData& plotted, QWidget* parent = nullptr);

}  // namespace kt730::trend
