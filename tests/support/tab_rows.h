#pragma once

#include <QtTest>

namespace kt730::testing {

// One data row per tab of the window, by its caption, with the column "tab" (its index).
inline void addTabRows() {
    QTest::addColumn<int>("tab");
    QTest::newRow("System Parameter") << 0;
    QTest::newRow("Transparent Mode") << 1;
    QTest::newRow("MODBUS Parameter Configuration") << 2;
    QTest::newRow("Monitoring command") << 3;
    QTest::newRow("Current Output") << 4;
}

}  // namespace kt730::testing
