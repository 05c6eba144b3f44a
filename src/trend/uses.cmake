# The trend reads the instrument as the transparent-mode tab does (hart), the device slot's value
# formats and coefficients as the Modbus tab does (modbusmap), the module's slave address from the
# system reply (system), and builds its Modbus read as the communication test does (diag).
set(uses hart modbusmap diag system)
# The trend's plot is drawn by QCustomPlot, built for Qt 6 (Debian's libqcustomplot-dev; the
# choice and its figures are in bench/README.md).
if(KT730_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS PrintSupport)  # the library's config does not find it
  find_package(QCustomPlotQt6 REQUIRED)
  set(widget_links QCustomPlotQt6::QCustomPlotQt6)
endif()
