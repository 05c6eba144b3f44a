#pragma once

// Marks a text of the pure code that the window shows in its language: here it is the English
// text itself, and nothing is translated. The window translates it where it shows it, with
// QCoreApplication::translate(context, text). lupdate finds it when told that this is
// QT_TRANSLATE_NOOP by another name (docs/translating.md):
//   lupdate -tr-function-alias QT_TRANSLATE_NOOP+=KT730_TRANSLATABLE ...
// The command line, which shares the text, shows it in English.
#define KT730_TRANSLATABLE(context, text) text
