#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <string_view>

namespace kt730 {

// The context of the texts that the pure code builds (the engine's, the codecs', the jobs', the
// session log's) and that the window shows: the command line shares them and speaks English, so
// they are translated where the window shows them, never where they are built.
inline constexpr char kTranslatedTextContext[] = "kt730::TranslatedText";

// `english`, a text of the pure code, in the window's language. A text is known by its pattern:
// the table in translated_text.cpp holds each one as one translatable unit, its changing parts
// written
// "%1", "%2", ... (the same number twice for the same part). The parts taken from the text are
// translated too where the catalogue has them (a command's name, a parity), and go in where the
// translation places them. A text that matches no pattern is shown as it is, and without a
// translation every text comes back byte for byte as it was.
QString translatedText(const QString& english);
QString translatedText(std::string_view english);
// The same as UTF-8, for the window's message boxes (which take UTF-8).
std::string translatedUtf8(std::string_view english);

}  // namespace kt730
