/*
 * Maps HART unit codes from a command 3 reply to item positions in the transparent-mode tab's four
 * unit lists, and supplies the texts those lists are filled with. kCommonItems holds one text per
 * item in list order, ending with the catch-all "other" item. kUnitCodes pairs each unit code with
 * an item position, covering every item except that last one. hartUnitItems gives the texts a list
 * is filled with and hartUnitItem gives the position a list is set to, so an item's place in
 * kCommonItems must stay the number kUnitCodes gives it. Both functions read only constant tables,
 * so they can be called in any order.
 */
#include "hart/hart_units.h"

#include <algorithm>
#include <utility>

#include "link/translatable.h"

namespace kt730::hart {

namespace {

// The unit list items as the window shows them, trailing blanks included.
constexpr std::array<std::string_view, kUnitItemCount> kCommonItems = {
    KT730_TRANSLATABLE("kt730::hart::Units", "inH20 "),                 // 0
    KT730_TRANSLATABLE("kt730::hart::Units", "inhg  "),                 // 1
    KT730_TRANSLATABLE("kt730::hart::Units", "FtH20  "),                // 2
    KT730_TRANSLATABLE("kt730::hart::Units", "mmH20 "),                 // 3
    KT730_TRANSLATABLE("kt730::hart::Units", "mmHg   "),                // 4
    KT730_TRANSLATABLE("kt730::hart::Units", "psi   "),                 // 5
    KT730_TRANSLATABLE("kt730::hart::Units", "bar    "),                // 6
    KT730_TRANSLATABLE("kt730::hart::Units", "mbar   "),                // 7
    KT730_TRANSLATABLE("kt730::hart::Units", "Pa     "),                // 8
    KT730_TRANSLATABLE("kt730::hart::Units", "KPa   "),                 // 9
    KT730_TRANSLATABLE("kt730::hart::Units", "ATM    "),                // 10
    KT730_TRANSLATABLE("kt730::hart::Units", "MPa    "),                // 11
    KT730_TRANSLATABLE("kt730::hart::Units", "°C  "),                   // 12
    KT730_TRANSLATABLE("kt730::hart::Units", "华氏度  "),               // 13
    KT730_TRANSLATABLE("kt730::hart::Units", "兰氏度   "),              // 14
    KT730_TRANSLATABLE("kt730::hart::Units", "Kelvin "),                // 15
    KT730_TRANSLATABLE("kt730::hart::Units", "CuFt_min "),              // 16
    KT730_TRANSLATABLE("kt730::hart::Units", "gal_min  "),              // 17
    KT730_TRANSLATABLE("kt730::hart::Units", "l_min   "),               // 18
    KT730_TRANSLATABLE("kt730::hart::Units", "CuMtr_hr "),              // 19
    KT730_TRANSLATABLE("kt730::hart::Units", "l_s      "),              // 20
    KT730_TRANSLATABLE("kt730::hart::Units", "Cuft_s  "),               // 21
    KT730_TRANSLATABLE("kt730::hart::Units", "CuMtr_s  "),              // 22
    KT730_TRANSLATABLE("kt730::hart::Units", "CuMtr_min "),             // 23
    KT730_TRANSLATABLE("kt730::hart::Units", "gal_hr    "),             // 24
    KT730_TRANSLATABLE("kt730::hart::Units", "l_hr      "),             // 25
    KT730_TRANSLATABLE("kt730::hart::Units", "ft_s      "),             // 26
    KT730_TRANSLATABLE("kt730::hart::Units", "mtr_s    "),              // 27
    KT730_TRANSLATABLE("kt730::hart::Units", "in_s      "),             // 28
    KT730_TRANSLATABLE("kt730::hart::Units", "in_min    "),             // 29
    KT730_TRANSLATABLE("kt730::hart::Units", "ft_min   "),              // 30
    KT730_TRANSLATABLE("kt730::hart::Units", "mtr_hr    "),             // 31
    KT730_TRANSLATABLE("kt730::hart::Units", "gal      "),              // 32
    KT730_TRANSLATABLE("kt730::hart::Units", "liter    "),              // 33
    KT730_TRANSLATABLE("kt730::hart::Units", "CuMtr       "),           // 34
    KT730_TRANSLATABLE("kt730::hart::Units", "bbl      "),              // 35
    KT730_TRANSLATABLE("kt730::hart::Units", "CuYd     "),              // 36
    KT730_TRANSLATABLE("kt730::hart::Units", "CuFt      "),             // 37
    KT730_TRANSLATABLE("kt730::hart::Units", "CuIn"),                   // 38
    KT730_TRANSLATABLE("kt730::hart::Units", "bbl_liq      "),          // 39
    KT730_TRANSLATABLE("kt730::hart::Units", "ft        "),             // 40
    KT730_TRANSLATABLE("kt730::hart::Units", "M    "),                  // 41
    KT730_TRANSLATABLE("kt730::hart::Units", "in         "),            // 42
    KT730_TRANSLATABLE("kt730::hart::Units", "cm       "),              // 43
    KT730_TRANSLATABLE("kt730::hart::Units", "mm       "),              // 44
    KT730_TRANSLATABLE("kt730::hart::Units", "gram     "),              // 45
    KT730_TRANSLATABLE("kt730::hart::Units", "kg        "),             // 46
    KT730_TRANSLATABLE("kt730::hart::Units", "MetTon    "),             // 47
    KT730_TRANSLATABLE("kt730::hart::Units", "lb       "),              // 48
    KT730_TRANSLATABLE("kt730::hart::Units", "ounce     "),             // 49
    KT730_TRANSLATABLE("kt730::hart::Units", "g_s       "),             // 50
    KT730_TRANSLATABLE("kt730::hart::Units", "g_min     "),             // 51
    KT730_TRANSLATABLE("kt730::hart::Units", "g_hr     "),              // 52
    KT730_TRANSLATABLE("kt730::hart::Units", "kg_s     "),              // 53
    KT730_TRANSLATABLE("kt730::hart::Units", "kg_min   "),              // 54
    KT730_TRANSLATABLE("kt730::hart::Units", "metTOM_min "),            // 55
    KT730_TRANSLATABLE("kt730::hart::Units", "metton_hr  "),            // 56
    KT730_TRANSLATABLE("kt730::hart::Units", "lb_s       "),            // 57
    KT730_TRANSLATABLE("kt730::hart::Units", "lb_min     "),            // 58
    KT730_TRANSLATABLE("kt730::hart::Units", "lb_hr      "),            // 59
    KT730_TRANSLATABLE("kt730::hart::Units", "g_CuCM     "),            // 60
    KT730_TRANSLATABLE("kt730::hart::Units", "KG_CuMtr   "),            // 61
    KT730_TRANSLATABLE("kt730::hart::Units", "lb_gal    "),             // 62
    KT730_TRANSLATABLE("kt730::hart::Units", "lb_Cuft    "),            // 63
    KT730_TRANSLATABLE("kt730::hart::Units", "g_ml      "),             // 64
    KT730_TRANSLATABLE("kt730::hart::Units", "kb_l       "),            // 65
    KT730_TRANSLATABLE("kt730::hart::Units", "g_l        "),            // 66
    KT730_TRANSLATABLE("kt730::hart::Units", "centi_stokes "),          // 67
    KT730_TRANSLATABLE("kt730::hart::Units", "cpoise       "),          // 68
    KT730_TRANSLATABLE("kt730::hart::Units", "mewtom_meter  "),         // 69
    KT730_TRANSLATABLE("kt730::hart::Units", "deka_therm    "),         // 70
    KT730_TRANSLATABLE("kt730::hart::Units", "foot_pound_force "),      // 71
    KT730_TRANSLATABLE("kt730::hart::Units", "kilo_watt_hour    "),     // 72
    KT730_TRANSLATABLE("kt730::hart::Units", "mega_joule       "),      // 73
    KT730_TRANSLATABLE("kt730::hart::Units", "british_thermal_unit "),  // 74
    KT730_TRANSLATABLE("kt730::hart::Units", "%"),                      // 75
    KT730_TRANSLATABLE("kt730::hart::Units", "other"),                  // 76
};

// ComboBox32 and ComboBox33 differ from the others in one item each, by blanks only.
constexpr int kVariantRankineItem = 14;
// Variant 1 swaps this text in for item 14. It carries one more trailing blank than the common
// text. The tab translates each item by its exact text under the context "kt730::hart::Units", so
// the blank count is part of the lookup key and must not be trimmed.
constexpr std::string_view kVariantRankineText =
    KT730_TRANSLATABLE("kt730::hart::Units", "兰氏度    ");
// Variant 2 swaps the text below in for item 12. It is one blank shorter than the common text, and
// it too is looked up for translation by its exact text.
constexpr int kVariantCelsiusItem = 12;
constexpr std::string_view kVariantCelsiusText = KT730_TRANSLATABLE("kt730::hart::Units", "°C ");

// HART unit code to list item; every other code shows as "other".
constexpr std::array<std::pair<std::uint8_t, int>, kUnitItemCount - 1> kUnitCodes = {{
    {1, 0},    {2, 1},    {3, 2},    {4, 3},    {5, 4},    {6, 5},    {7, 6},    {8, 7},
    {11, 8},   {12, 9},   {14, 10},  {237, 11}, {32, 12},  {33, 13},  {34, 14},  {35, 15},
    {15, 16},  {16, 17},  {17, 18},  {19, 19},  {24, 20},  {26, 21},  {28, 22},  {131, 23},
    {136, 24}, {138, 25}, {20, 26},  {21, 27},  {114, 28}, {115, 29}, {116, 30}, {120, 31},
    {40, 32},  {41, 33},  {43, 34},  {46, 35},  {111, 36}, {112, 37}, {113, 38}, {124, 39},
    {44, 40},  {45, 41},  {47, 42},  {48, 43},  {49, 44},  {60, 45},  {61, 46},  {62, 47},
    {63, 48},  {125, 49}, {70, 50},  {71, 51},  {72, 52},  {73, 53},  {74, 54},  {75, 55},
    {78, 56},  {80, 57},  {81, 58},  {82, 59},  {91, 60},  {92, 61},  {93, 62},  {94, 63},
    {95, 64},  {96, 65},  {97, 66},  {54, 67},  {55, 68},  {69, 69},  {89, 70},  {126, 71},
    {128, 72}, {164, 73}, {165, 74}, {57, 75},
}};

}  // namespace

// Gets the list position for a unit code by a linear scan of kUnitCodes. For example, code 237
// finds the row {237, 11} and gives item 11, while code 9 has no row and gives kOtherUnitItem. The
// tab passes the result straight to setCurrentIndex, so every item number in the table must be
// below kUnitItemCount.
int hartUnitItem(std::uint8_t unitCode) {
    // kUnitCodes is sized kUnitItemCount - 1, so each item but "other" needs exactly one row. Rows
    // left out of the initializer would be zero pairs, sending code 0 to item 0. The first
    // matching row wins.
    const auto* found = std::find_if(kUnitCodes.begin(), kUnitCodes.end(),
                                     [unitCode](const auto& row) { return row.first == unitCode; });
    // Any code without a row, including 0 and every code above 237, lands on the "other" item
    // rather than failing.
    return found != kUnitCodes.end() ? found->second : kOtherUnitItem;
}

// Returns the item texts for list variant `variant`. The tab uses variant 0 for ComboBox3 and
// ComboBox31, 1 for ComboBox32 and 2 for ComboBox33. Any other value, negative included, gets the
// common texts unchanged.
std::array<std::string_view, kUnitItemCount> hartUnitItems(int variant) {
    // The result is a copy, so the single-item swaps below never alter kCommonItems, which each
    // call starts from afresh.
    std::array<std::string_view, kUnitItemCount> items = kCommonItems;
    if (variant == 1) {
        items[kVariantRankineItem] = kVariantRankineText;
    } else if (variant == 2) {
        // Only item 12 changes here. Item 14 keeps its common text in this variant, just as item
        // 12 does in variant 1.
        items[kVariantCelsiusItem] = kVariantCelsiusText;
    }
    return items;
}

}  // namespace kt730::hart
