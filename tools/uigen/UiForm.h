// A Qt Designer form flattened into rows of controls with their positions in the form's
// client coordinates, and written out as a C++ table (wizard::win32::FormDef).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace uigen {

struct ControlRow {
    std::string Class, Base, Name, Parent;
    int Page = -1;
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool HasText = false;
    std::string Text;
    bool Bold = false;
    int PointSize = 0;
    int Checked = -1, Enabled = -1, Visible = -1;
    int TabOrder = -1;
    bool WordWrap = false, ReadOnly = false, Default = false, NoLineWrap = false, BottomEdge = false;
    bool Stretch = false, Container = false;
    std::string FontFamily;
};

struct Form {
    std::string Class, Caption, FontFamily;
    int PointSize = 0;
    int Width = 0, Height = 0;
    std::vector<ControlRow> Controls;
};

// Reads a .ui file's text. Box layouts are resolved: items whose minimum and maximum
// extent agree keep it, the others share what is left. Throws std::runtime_error naming
// what the file lacks.
Form ReadForm(std::string_view uiText);

// The C++ header that defines `symbol` as the form's wizard::win32::FormDef.
std::string WriteTable(const Form& form, std::string_view symbol, std::string_view source);

} // namespace uigen
