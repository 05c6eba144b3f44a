// The whole module as a pure object: one request in, at most one reply out.
// No I/O and no clock of its own: the caller passes the time.
//
// How a request is told apart (one request is one block of the line):
//   1. it opens with "QQQ#", "QQS#" or "KVRTNB#": a command text;
//   2. it opens with 0xFF: a HART frame (the preamble);
//   3. its last two bytes are a valid Modbus CRC: a Modbus RTU frame;
//   4. it opens with a HART request delimiter (0x02, 0x82): a HART frame
//      sent without preamble;
//   5. anything else is line noise and gets no answer.
#pragma once

#include <optional>
#include <vector>

#include "bytes.hpp"
#include "command_language.hpp"
#include "instrument.hpp"
#include "module_state.hpp"
#include "register_map.hpp"

namespace kt730sim {

enum class RequestKind { Command, Hart, Modbus, Unknown };

const char* requestKindName(RequestKind kind);

struct Exchange {
    RequestKind kind = RequestKind::Unknown;
    std::optional<Bytes> reply;
};

class Module {
  public:
    // One instrument at polling address 0.
    Module() : state_(defaultModuleState()), instruments_{HartInstrument(0)} {}

    // `seconds` is the time since start; it drives the instrument's values.
    Exchange handle(ByteView request, double seconds);

    // How the instrument's values move (frozen, ramps); sine waves by default.
    void setMotion(const Motion& motion) { motion_ = motion; }

    // When on, the registers hold the values of the module's last poll of its
    // instruments, one each polling interval (JTM x 0.02 s, from time 0), as the
    // module republishes them; a polling interval of 0 polls at every request.
    // When off (the default) they are computed when the request comes.
    void setRepublishing(bool on) { republishing_ = on; }

    // The time whose values the registers publish for a request at `seconds`.
    double publishedAt(double seconds) const;

    RequestKind classify(ByteView request) const;

    // Set and factory commands with these keywords are refused from now on.
    void setRefusedKeywords(KeywordSet keywords) { refused_ = std::move(keywords); }

    // The published registers disagree with the instrument by these factors
    // (the loop current, variables 1-4), after the module's scaling.
    void setSkew(const Skew& skew) { skew_ = skew; }

    const ModuleState& state() const { return state_; }
    ModuleState& state() { return state_; }
    // The instruments on the HART loop, in the order they were given. Each
    // answers only frames addressed to it. When several answer one frame
    // (two at one polling address) their answers collide on the loop: the
    // module passes on the first with its check byte off in every bit.
    std::vector<HartInstrument>& instruments() { return instruments_; }
    const std::vector<HartInstrument>& instruments() const { return instruments_; }

  private:
    std::optional<Bytes> hartReply(ByteView frame, double seconds);

    ModuleState state_;
    std::vector<HartInstrument> instruments_;
    KeywordSet refused_;
    Skew skew_ = kNoSkew;
    Motion motion_;
    bool republishing_ = false;
};

}  // namespace kt730sim
