// Whether the texts of a dialog's controls show uncut in their controls,
// measured with the font each control has.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wiztest {

// The controls whose text does not fit, each as "id: text"; a static is
// measured with word wrapping over its lines, a button or group box on one
// line with room for its frame.
std::vector<std::string> CutTexts(HWND dlg, const std::vector<int> &ids);
// Whether a text fits a control's client area with the control's font
// (word-wrapped when the control is a static).
bool TextFits(HWND ctrl, const std::string &text);
// Empty when the text fits; else the size it needs and the size it has.
std::string MeasureFit(HWND ctrl, const std::string &text);

}  // namespace wiztest
