# The trend reads the instrument as the transparent-mode tab does (hart), the device slot's value
# formats and coefficients as the Modbus tab does (modbusmap), the module's slave address from the
# system reply (system), and builds its Modbus read as the communication test does (diag).
set(uses hart modbusmap diag system)
# The plot's library (QCustomPlot) is not linked here: it is in the module plot_module/ builds,
# which the program loads when the Trend window first opens (loaded_plot.h).
