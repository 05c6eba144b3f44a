// The Telnet / RFC 2217 reader on any bytes a server may send, in pieces of any size: the same
// data and answers whether the bytes come whole or cut up, never more data than bytes read, each
// subnegotiation within its bound; and any data sent comes back unchanged through the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/telnet_codec.h"

namespace {

using kt730::telnet::Bytes;
using kt730::telnet::ClientSession;

struct Outcome {
    Bytes data;
    Bytes reply;
};

// Feeds `wire` in pieces whose sizes come from `sizes` (1 to 16 bytes each, round the list).
Outcome run(std::span<const std::uint8_t> wire, std::span<const std::uint8_t> sizes) {
    ClientSession session;
    session.start();
    Outcome out;
    std::size_t next = 0;
    while (!wire.empty()) {
        std::size_t take = wire.size();
        if (!sizes.empty())
            take = std::min<std::size_t>(take, 1 + sizes[next++ % sizes.size()] % 16);
        session.receive(wire.first(take), out.data, out.reply);
        wire = wire.subspan(take);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size < 1) return 0;
    // The first byte says how many of the next bytes give the piece sizes.
    const std::size_t sizeBytes = std::min<std::size_t>(bytes[0] % 8, size - 1);
    const std::span<const std::uint8_t> sizes(bytes + 1, sizeBytes);
    const std::span<const std::uint8_t> wire(bytes + 1 + sizeBytes, size - 1 - sizeBytes);

    const Outcome whole = run(wire, {});
    const Outcome cut = run(wire, sizes);
    if (whole.data != cut.data || whole.reply != cut.reply) std::abort();
    if (whole.data.size() > wire.size()) std::abort();
    // An answer is three bytes, at most one for each three-byte negotiation read.
    if (whole.reply.size() > wire.size()) std::abort();

    // Data through the encoder and back: unchanged, in binary mode and out of it.
    for (const bool binary : {true, false}) {
        Bytes encoded;
        kt730::telnet::appendData(wire, binary, encoded);
        kt730::telnet::Decoder decoder;
        decoder.setPeerBinary(binary);
        Bytes decoded;
        std::span<const std::uint8_t> rest(encoded);
        while (!rest.empty()) {
            std::optional<kt730::telnet::Event> event;
            rest = rest.subspan(decoder.feed(rest, decoded, event));
            if (event) std::abort();  // encoded data holds no command
        }
        if (decoded != Bytes(wire.begin(), wire.end())) std::abort();
    }
    return 0;
}
