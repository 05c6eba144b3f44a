// Compiled once for the window and end-to-end tests when KT730_PCH holds "tests": QtTest, which
// every one of them includes and which brings most of Qt's headers along.
#pragma once

#include <QtTest>
