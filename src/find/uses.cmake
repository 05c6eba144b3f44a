# Finding reads the connection check and the system reply as the system tab does, and HART
# frames as the transparent-mode tab does.
set(uses system hart)
