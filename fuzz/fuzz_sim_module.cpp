// The simulator's side of the line: any sequence of requests, each one block, through its request
// classification, command parser, HART frame handling and Modbus slave. A reply fits one block of
// the module, and a refused command changes nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "command_language.hpp"
#include "module.hpp"

namespace {

// Each request is a length byte and that many bytes; the length kRestOfInput takes the rest of
// the input as one request, so requests of any length are reached.
constexpr std::uint8_t kRestOfInput = 0xFF;
constexpr double kSecondsBetweenRequests = 0.7;  // the instrument's values move between requests

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kt730sim::Module module;
    std::span<const std::uint8_t> input(data, size);
    double seconds = 0;
    while (!input.empty()) {
        const std::size_t wanted = input[0];
        input = input.subspan(1);
        const std::size_t length =
            wanted == kRestOfInput ? input.size() : std::min(wanted, input.size());
        const kt730sim::ByteView request = input.first(length);
        input = input.subspan(length);

        const kt730sim::ModuleState before = module.state();
        const kt730sim::Exchange ex = module.handle(request, seconds);
        seconds += kSecondsBetweenRequests;
        if (!ex.reply) continue;
        if (ex.reply->size() > kt730sim::kMaxReplyText) __builtin_trap();
        const std::string_view reply(reinterpret_cast<const char*>(ex.reply->data()),
                                     ex.reply->size());
        if (ex.kind == kt730sim::RequestKind::Command && reply == kt730sim::kErrorReply &&
            !(module.state() == before)) {
            __builtin_trap();
        }
    }
    return 0;
}
