#pragma once

namespace kt730 {

// What a screen reader is told about the controls of every window of the program, installed once
// before the first window is made (later calls do nothing):
// - A list (QComboBox) is named by its accessible name or, where none is set, by the label whose
//   buddy it is, as every other control is. Qt names a list by the text it shows on Linux and
//   macOS, so that a screen reader would say "9600, combo box" and never "Baud Rate:".
// - A control's tooltip is also its accessible description, and stays so when the tooltip
//   changes; a description set on purpose is kept.
void installAccessibleNames();

}  // namespace kt730
