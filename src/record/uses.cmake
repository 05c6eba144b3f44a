# The commissioning record holds the module's configuration as the configuration file names it
# (config), the HART instruments a scan finds (find) and a check of the instruments' values against
# the module's registers as the trend compares them (trend).
set(uses config find trend)
