# A configuration is read from the replies that the tabs' folders decode.
set(uses system modbusmap monitor output)
# The configuration file is JSON, written with nlohmann-json's ordered_json so that the keys keep
# the documented order.
find_package(nlohmann_json 3 REQUIRED)
set(codec_links nlohmann_json::nlohmann_json)
