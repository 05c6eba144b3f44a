#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/link_observer.h"

namespace kt730::sessionlog {

// Where the tool keeps what it remembers between runs: Qt's settings in the user's configuration
// folder in the program, a map in the tests. A store that cannot be read answers nothing, and one
// that cannot be written drops the value; neither is reported.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> read(std::string_view key) const = 0;
    virtual void write(std::string_view key, std::string_view value) = 0;
};

// The last port that opened successfully.
inline constexpr std::string_view kRememberedPortKey = "port/name";
// The window's size and position, as the toolkit saves them (base64).
inline constexpr std::string_view kWindowGeometryKey = "window/geometry";
// The session log pane's height when it was last shown, in pixels.
inline constexpr std::string_view kLogPaneHeightKey = "window/logPaneHeight";
// "Reopen when the adapter returns": "true" or "false"; anything else leaves the box ticked.
inline constexpr std::string_view kReopenWhenBackKey = "port/reopenWhenBack";

// Whether a port of this name is there now: a name with a "/" is that path, a bare name ("ttyUSB0")
// is looked up in /dev, as the serial port opens it.
bool portExists(const std::string& name);

// The port to show at start: the command line's (--port) when given; otherwise the remembered port
// while it still exists; otherwise none, and the window keeps its own start value.
std::optional<std::string> portToPreset(
    std::string_view commandLinePort, const SettingsStore& store,
    const std::function<bool(const std::string&)>& exists = portExists);

// "Reopen when the adapter returns" as remembered: ticked unless it was kept unticked.
bool rememberedReopenWhenBack(const SettingsStore& store);
void rememberReopenWhenBack(SettingsStore& store, bool on);

// Remembers each port that opens successfully.
class PortMemory : public LinkObserver {
  public:
    explicit PortMemory(SettingsStore& store) : store_(store) {}
    void portOpened(const PortSettings& settings, bool dtr, bool rts) override;

  private:
    SettingsStore& store_;
};

}  // namespace kt730::sessionlog
