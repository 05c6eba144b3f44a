/*
 * Decides which port the window starts with, and keeps the remembered port and the
 * reopen-when-back choice in a SettingsStore. PortMemory writes each opened port's name under the
 * port key. portToPreset reads that name back, and offers it only while portExists (or the test
 * passed in its place) still finds it.
 */
#include "log/remembered_settings.h"

#include <filesystem>
#include <system_error>

namespace kt730::sessionlog {
namespace {

constexpr std::string_view kDeviceFolder = "/dev/";

}  // namespace

bool portExists(const std::string& name) {
    if (name.empty()) return false;
    // A bare name such as "ttyUSB0" becomes "/dev/ttyUSB0"; any name holding a slash is checked
    // exactly as given.
    const std::string path =
        name.find('/') == std::string::npos ? std::string(kDeviceFolder) + name : name;
    // The error_code overload keeps a failing lookup from throwing; it then answers false.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::optional<std::string> portToPreset(std::string_view commandLinePort,
                                        const SettingsStore& store,
                                        const std::function<bool(const std::string&)>& exists) {
    if (!commandLinePort.empty()) return std::string(commandLinePort);
    std::optional<std::string> remembered = store.read(kRememberedPortKey);
    if (!remembered || remembered->empty() || !exists(*remembered)) return std::nullopt;
    return remembered;
}

void PortMemory::portOpened(const PortSettings& settings, bool /*dtr*/, bool /*rts*/) {
    store_.write(kRememberedPortKey, settings.name);
}

bool rememberedReopenWhenBack(const SettingsStore& store) {
    // Only the exact text "false" unticks; a missing key, or a store that answers nothing, reads
    // as ticked.
    return store.read(kReopenWhenBackKey) != std::optional<std::string>("false");
}

void rememberReopenWhenBack(SettingsStore& store, bool on) {
    store.write(kReopenWhenBackKey, on ? "true" : "false");
}

}  // namespace kt730::sessionlog
