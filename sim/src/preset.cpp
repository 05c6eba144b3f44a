#include "preset.hpp"

#include <random>
#include <string>

namespace kt730sim {

namespace {

// std::mt19937 gives the same sequence everywhere; the mapping to a range is
// our own, as the standard distributions differ between libraries. The
// slight bias of the modulo does not matter here.
class Draw {
  public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}

    int in(int low, int high) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
        return static_cast<int>(low + static_cast<std::int64_t>(next() % span));
    }

    bool flag() { return in(0, 1) == 1; }

    Bytes bytes(std::size_t maxCount) {
        Bytes b(static_cast<std::size_t>(in(0, static_cast<int>(maxCount))));
        for (auto& x : b) x = static_cast<std::uint8_t>(in(0, 255));
        return b;
    }

    // Five characters, digits with at most one point anywhere (or none), as
    // the coefficient commands take them.
    std::string coefficient() {
        const int point = in(-1, 4);  // -1: no point
        std::string s;
        for (int i = 0; i < 5; ++i) s += i == point ? '.' : static_cast<char>('0' + in(0, 9));
        return s;
    }

  private:
    std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }
    std::mt19937 engine_;
};

void drawPort(Draw& d, SerialPortSettings& port) {
    port.baudCode = d.in(0, 7);
    port.parityCode = d.in(0, 2);
    port.responseTime = d.in(0, 5);
    port.baseAddress = d.in(0, 65535);
}

void drawSlot(Draw& d, DeviceSlot& slot) {
    // The highest format of the loop current and variables 1-4.
    static constexpr std::array<int, 5> kHighestFormat = {1, 3, 4, 4, 4};
    slot.enabled = d.flag();
    slot.masterRole = d.in(0, 1);
    slot.meterType = d.in(0, 19);
    slot.preambles = d.in(4, 9);
    slot.bufferClearTime = d.in(0, 999);
    for (std::size_t i = 0; i < slot.formats.size(); ++i)
        slot.formats[i] = d.in(0, kHighestFormat[i]);
    for (ReadCommand& rc : slot.readCommands) {
        rc.enabled = d.flag();
        rc.bytes = d.bytes(kMaxRawBytes);
    }
    slot.addressBits = d.in(3, 9);
    for (ParseField& f : slot.parse) {
        f.readCommand = d.in(0, 2);
        f.startAddress = d.in(0, 99);
        f.length = d.in(0, 1);
    }
}

}  // namespace

// The order of the draws fixes what a seed gives; keep it.
ModuleState presetModuleState(std::uint32_t seed) {
    Draw d(seed);
    ModuleState s;
    drawPort(d, s.rs485a);
    drawPort(d, s.rs485b);
    s.slaveAddress = d.in(1, 247);
    s.operationMode = d.in(0, 4);
    s.pollingInterval = d.in(0, 999);
    for (DeviceSlot& slot : s.slots) drawSlot(d, slot);
    s.variable1Mode = d.in(0, 3);
    s.variable1Coefficient = d.coefficient();
    for (std::string& c : s.coefficients) c = d.coefficient();
    for (CommandString& cs : s.commandStrings) {
        cs.enabled = d.flag();
        cs.bytes = d.bytes(kMaxRawBytes);
    }
    for (CurrentOutput& out : s.outputs) {
        out.channel = d.in(0, 4);
        out.cal4mA = d.in(0, 99999);
        out.cal20mA = d.in(0, 99999);
    }
    s.pcbSerial = d.in(0, 2147483647);
    s.inspector = d.in(0, 999);
    return s;
}

}  // namespace kt730sim
