// The receive path as a whole: bytes from the line in pieces of any size and spacing go through the
// block cutter (100 ms of quiet or 2048 bytes end a block) into the real window's engine while any
// request code is pending, so that every reply display and every reply parse of the tabs runs on
// any block, and none may read or write outside its buffers.
#include <QApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "link/block_cutter.h"
#include "support/window_fixture.h"

namespace {

// Live for the whole run and are never destroyed: libFuzzer ends the process from inside its
// loop, after Qt's own statics are gone.
QApplication* app = nullptr;
kt730::testing::WindowFixture* fixture = nullptr;
kt730::BlockCutter* cutter = nullptr;
std::size_t blocksCut = 0;

// Every request code of the window; a code that no tab registers behaves as nothing pending.
constexpr std::int32_t kCodes[] = {0, 100, 103, 104, 106, 200, 201, 202, 203, 204, 301, 302, 501};
// The line's quiet time after a piece, around the cutter's 100 ms and the engine's 300 ms waits.
constexpr int kGapsMs[] = {0, 5, 50, 99, 100, 150, 300, 650};

// Each piece is a control byte, a length byte and the piece's bytes. Control byte: the low four
// bits choose a request code to send before the piece (values past the table keep the pending
// one), the next three the quiet time after it, and the top bit counts the length in units of
// kLongPieceUnit, so that a piece can fill a whole 2048-byte block.
constexpr std::uint8_t kCodeMask = 0x0F;
constexpr int kGapShift = 4;
constexpr std::uint8_t kGapMask = 0x07;
constexpr std::uint8_t kLongPiece = 0x80;
constexpr std::size_t kLongPieceUnit = 16;
// After the last piece: past the cutter's quiet time, one receive wait per block cut, the parse.
constexpr int kSettleMs = 1000;
constexpr int kReceiveWaitMs = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    fixture = new kt730::testing::WindowFixture;
    cutter = new kt730::BlockCutter(fixture->clock, [](std::span<const std::uint8_t> block) {
        ++blocksCut;
        fixture->port.deliver(block);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kt730::Engine& engine = fixture->window.engine();
    std::span<const std::uint8_t> input(data, size);
    blocksCut = 0;
    while (input.size() >= 2) {
        const std::uint8_t control = input[0];
        std::size_t length = input[1];
        input = input.subspan(2);
        if ((control & kLongPiece) != 0) length *= kLongPieceUnit;
        length = std::min(length, input.size());

        const std::size_t choice = control & kCodeMask;
        if (choice < std::size(kCodes)) {
            // An empty command puts the code in place as any sender would.
            engine.sendText("", kt730::RequestCode{kCodes[choice]}, kt730::TimeoutKind::Query);
        }
        cutter->feed(input.first(length));
        input = input.subspan(length);
        fixture->advance(kGapsMs[(control >> kGapShift) & kGapMask]);
    }
    fixture->advance(kSettleMs);
    fixture->advance(kReceiveWaitMs * static_cast<int>(blocksCut));
    // What the fake port and message boxes recorded is of no use here and would grow without end.
    fixture->messages.shown.clear();
    fixture->port.writes.clear();
    // The window's own clean-up: objects that Qt deletes later (the reply fields' text layouts)
    // are deleted by the event loop, which runs between inputs only here.
    QCoreApplication::processEvents();
    return 0;
}
