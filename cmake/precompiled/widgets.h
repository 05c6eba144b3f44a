// Compiled once for the window's libraries when KT730_PCH holds "widgets" (kt730_precompile in the
// top-level CMakeLists.txt): the Qt classes most of their sources include, and the standard
// library's. Every source still includes what it uses; this only saves parsing them again.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
