#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::ui {

enum class ControlKind {
    Frame,
    Label,
    TextBox,
    Button,
    HotKey,   // the system's hotkey control: shows the combination the user presses
    ListBox,  // a list of text entries, one chosen at a time
    ListView, // a list of entries each with a small icon, one chosen at a time
    CheckBox,
};

namespace Style {
inline constexpr unsigned Bold = 1u << 0;
inline constexpr unsigned Underline = 1u << 1;
inline constexpr unsigned Centred = 1u << 2;
inline constexpr unsigned Masked = 1u << 3; // every character shows as "*"; read and written as Unicode
inline constexpr unsigned DefaultButton = 1u << 4; // Enter presses it
inline constexpr unsigned Disabled = 1u << 5;      // created disabled
inline constexpr unsigned CancelButton = 1u << 6;  // Esc presses it
// One line of text in any script, cut with "..." where it does not fit; "&" shows as itself.
// A box with it takes text in any script.
inline constexpr unsigned TextLine = 1u << 7;
// Text in any script that shows only while there is some: the window grows to hold it below
// the client area the form is defined with, and shrinks back when it is emptied.
inline constexpr unsigned Note = 1u << 8;
} // namespace Style

// One control of a window, in twips; a control whose parent names a frame is placed
// relative to that frame's client area.
struct ControlLayout {
    std::string_view name;
    ControlKind kind;
    std::string_view parent; // empty: the window itself
    std::string_view caption;
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
    bool visible;
    unsigned style = 0; // Style flags
    // For a label: the control it names. A screen reader reads a box's name from the label
    // just before it among its siblings, so that label is placed there whatever its tab index.
    std::string_view labelFor = {};

    bool Has(unsigned flag) const { return (style & flag) != 0; }
};

enum class Border {
    FixedSingle, // title bar with a close box only; not resizable
    FixedDialog, // dialog frame with a close box only; not resizable
};

struct FormLayout {
    std::string_view name;
    std::string_view caption;
    int clientWidth; // twips
    int clientHeight;
    Border border;
    bool showInTaskbar;
    std::string_view fontName;
    double fontPoints;
    std::span<const ControlLayout> controls;

    const ControlLayout* Find(std::string_view controlName) const;
    // The label that names the control, if one does.
    const ControlLayout* LabelOf(std::string_view controlName) const;
};

inline constexpr int TwipsPerInch = 1440;

// Twips to pixels at the given dots per inch, rounded to the nearest pixel as MulDiv does.
int TwipsToPixels(int twips, int dpi);

// The controls as indices into layout.controls, in the order they stand among their siblings,
// the first on top: by tab index, which is the order Tab walks them in, except that a label
// stands just before the control it names.
std::vector<std::size_t> ZOrder(const FormLayout& layout);

const FormLayout& MainWindowLayout();
const FormLayout& PasswordFormLayout();
const FormLayout& HotKeyFormLayout();
const FormLayout& RulesFormLayout();
const FormLayout& RunningProgramsLayout();
const FormLayout& LockedWindowsLayout();

} // namespace velmora::ui
