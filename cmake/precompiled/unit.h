// Compiled once for the unit tests when KT730_PCH holds "unit": GoogleTest, which every one of
// them includes and which brings most of the standard library's headers along.
#pragma once

#include <gtest/gtest.h>
