# The MODBUS Parameter Configuration page holds the Modbus test and IEEE 754 calculator groups.
set(uses diag)
