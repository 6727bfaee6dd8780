// The layout of a form as tools/uigen writes it from the form's .ui file: one row per
// widget, in the file's order, with positions in the form's client coordinates so that a
// window can place every control directly on itself; only the controls on a page of a
// stacked widget are placed relative to their page, which moves with the header band.
#pragma once

#include <cstring>

namespace wizard::win32 {

// A property the .ui file may leave unset; Unset keeps the control's own default.
enum class Tri : signed char { Unset = -1, False = 0, True = 1 };

struct ControlDef {
    const char* Class;  // the .ui class without namespace (QLabel, CheckBox ...)
    const char* Base;   // the Qt class it is or extends (QLabel, QCheckBox ...)
    const char* Name;   // objectName
    const char* Parent; // objectName of the widget it sits in
    int Page;           // the page of the stacked widget that holds it, -1 outside the pages
    int X, Y, Width, Height;
    const char* Text; // UTF-8; nullptr when the .ui sets none
    bool Bold;
    int PointSize; // 0: the form's
    Tri Checked, Enabled, Visible;
    int TabOrder; // position in the form's tab order, -1 when not listed
    bool WordWrap;
    bool ReadOnly;
    bool Default;
    bool NoLineWrap;        // a text box with lineWrapMode NoWrap
    bool BottomEdge;        // a bevel drawn along its bottom edge instead of its top
    bool Stretch;           // a box-layout item that takes the height left over
    bool Container;         // holds other widgets of the table
    const char* FontFamily; // nullptr: the form's
};

struct FormDef {
    const char* Class;
    const char* Caption;
    const char* FontFamily;
    int PointSize;
    int Width, Height;
    const ControlDef* Controls;
    int Count;

    const ControlDef* begin() const { return Controls; }
    const ControlDef* end() const { return Controls + Count; }
    // The row of name; nullptr when the form has none.
    const ControlDef* Find(const char* name) const {
        for (const ControlDef& control : *this)
            if (std::strcmp(control.Name, name) == 0)
                return &control;
        return nullptr;
    }
};

} // namespace wizard::win32
