// Several instruments on the HART loop, each at its own polling address with
// its own device id and tag. Frames are worked out by hand; the packed ASCII
// of the tags and the descriptor 6 bits per character, 4 characters in 3 bytes.
#include <gtest/gtest.h>

#include <optional>

#include "module.hpp"
#include "test_support.hpp"

namespace kt730sim {
namespace {

using test::withPreamble;

Module moduleWith(std::initializer_list<std::uint8_t> addresses) {
    Module module;
    module.instruments().clear();
    for (const std::uint8_t a : addresses) module.instruments().emplace_back(a);
    return module;
}

struct PackCase {
    const char* text;
    std::size_t characters;
    Bytes packed;
};

TEST(PackedAscii, FourCharactersInThreeBytes) {
    const std::vector<PackCase> cases = {
        // F 000110, T 010100, - 101101, 1 110001 | 0 110000, 1 110001, blank 100000 x2
        {"FT-101", 8, {0x19, 0x4B, 0x71, 0xC3, 0x18, 0x20}},
        {"FT-106", 8, {0x19, 0x4B, 0x71, 0xC3, 0x68, 0x20}},
        {"FLOW METER",
         16,
         {0x18, 0xC3, 0xD7, 0x80, 0xD1, 0x54, 0x15, 0x28, 0x20, 0x82, 0x08, 0x20}},
        {"", 4, {0x82, 0x08, 0x20}},
        // Lower case goes up; '~' is outside 0x20-0x5F and goes as '?' (111111).
        {"ab~", 4, {0x04, 0x2F, 0xE0}},
        // Cut at the field's length.
        {"FT-101XYZ", 4, {0x19, 0x4B, 0x71}},
        // '@' and '_' are the ends of the range: 000000 and 011111.
        {"@_@_", 4, {0x01, 0xF0, 0x1F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(packAscii(c.text, c.characters), c.packed);
    }
}

struct AddressCase {
    const char* name;
    Bytes request;
    std::optional<Bytes> reply;
};

TEST(Instruments, EachAnswersAtItsOwnAddressOnly) {
    const std::vector<AddressCase> cases = {
        {"identify_at_0", withPreamble(5, {0x02, 0x80, 0x00, 0x00, 0x82}),
         withPreamble(5, {0x06, 0x80, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x26, 0x06, 0x05, 0x05, 0x01,
                          0x03, 0x08, 0x00, 0x01, 0x02, 0x03, 0x5C})},
        {"identify_at_5", withPreamble(5, {0x02, 0x85, 0x00, 0x00, 0x87}),
         withPreamble(5, {0x06, 0x85, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x26, 0x06, 0x05, 0x05, 0x01,
                          0x03, 0x08, 0x00, 0x01, 0x02, 0x08, 0x52})},
        {"identify_at_12", withPreamble(5, {0x02, 0x8C, 0x00, 0x00, 0x8E}),
         withPreamble(5, {0x06, 0x8C, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x26, 0x06, 0x05, 0x05, 0x01,
                          0x03, 0x08, 0x00, 0x01, 0x02, 0x0F, 0x5C})},
        {"nobody_at_1", withPreamble(5, {0x02, 0x81, 0x00, 0x00, 0x83}), std::nullopt},
        {"nobody_at_63", withPreamble(5, {0x02, 0xBF, 0x00, 0x00, 0xBD}), std::nullopt},
        // Tag "FT-101", descriptor "FLOW METER", date 15.3.2024.
        {"tag_at_0", withPreamble(5, {0x02, 0x80, 0x0D, 0x00, 0x8F}),
         withPreamble(5, {0x06, 0x80, 0x0D, 0x17, 0x00, 0x00, 0x19, 0x4B, 0x71, 0xC3,
                          0x18, 0x20, 0x18, 0xC3, 0xD7, 0x80, 0xD1, 0x54, 0x15, 0x28,
                          0x20, 0x82, 0x08, 0x20, 0x0F, 0x03, 0x7C, 0x8A})},
        // The long frame of device id 01 02 08 reaches the instrument at 5: "FT-106".
        {"tag_by_unique_address",
         withPreamble(5, {0x82, 0xA6, 0x06, 0x01, 0x02, 0x08, 0x0D, 0x00, 0x24}),
         withPreamble(5, {0x86, 0xA6, 0x06, 0x01, 0x02, 0x08, 0x0D, 0x17, 0x00, 0x00, 0x19,
                          0x4B, 0x71, 0xC3, 0x68, 0x20, 0x18, 0xC3, 0xD7, 0x80, 0xD1, 0x54,
                          0x15, 0x28, 0x20, 0x82, 0x08, 0x20, 0x0F, 0x03, 0x7C, 0x51})},
        {"unique_address_of_nobody",
         withPreamble(5, {0x82, 0xA6, 0x06, 0x01, 0x02, 0x04, 0x0D, 0x00, 0x28}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Module module = moduleWith({0, 5, 12});
        EXPECT_EQ(module.handle(c.request, 0.0).reply, c.reply);
    }
}

TEST(Instruments, GarblingInstrumentSendsAWrongCheckByte) {
    Module module = moduleWith({0, 5});
    module.instruments()[1].setGarbling(true);
    const auto at5 = module.handle(withPreamble(5, {0x02, 0x85, 0x00, 0x00, 0x87}), 0.0).reply;
    ASSERT_TRUE(at5);
    EXPECT_EQ(at5->back(), 0xAD);  // 0x52 with every bit off
    const auto at0 = module.handle(withPreamble(5, {0x02, 0x80, 0x00, 0x00, 0x82}), 0.0).reply;
    ASSERT_TRUE(at0);
    EXPECT_EQ(at0->back(), 0x5C);
}

TEST(Instruments, PollingAddressChangeMovesOneInstrument) {
    Module module = moduleWith({0, 5});
    // Command 6 by unique address 01 02 08 (the instrument at 5): new address 7.
    const auto moved =
        module
            .handle(withPreamble(5, {0x82, 0xA6, 0x06, 0x01, 0x02, 0x08, 0x06, 0x01, 0x07, 0x29}),
                    0.0)
            .reply;
    ASSERT_TRUE(moved);
    EXPECT_EQ(module.instruments()[0].pollingAddress(), 0);
    EXPECT_EQ(module.instruments()[1].pollingAddress(), 7);
    EXPECT_FALSE(module.handle(withPreamble(5, {0x02, 0x85, 0x00, 0x00, 0x87}), 0.0).reply);
    const auto at7 = module.handle(withPreamble(5, {0x02, 0x87, 0x00, 0x00, 0x85}), 0.0).reply;
    ASSERT_TRUE(at7);
    EXPECT_EQ((*at7)[22], 0x08);  // last byte of the device id
}

TEST(Instruments, TwoAtOneAddressCollide) {
    // The check byte is wrong however the first answer came out; 0xA3 is 0x5C inverted.
    for (const bool firstGarbles : {false, true}) {
        SCOPED_TRACE(firstGarbles);
        Module module = moduleWith({0, 5});
        module.instruments()[0].setGarbling(firstGarbles);
        module.instruments()[1].setPollingAddress(0);
        const auto reply =
            module.handle(withPreamble(5, {0x02, 0x80, 0x00, 0x00, 0x82}), 0.0).reply;
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->back(), 0xA3);
    }
}

}  // namespace
}  // namespace kt730sim
