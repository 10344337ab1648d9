/*
 * Holds the fixed layouts of the program's windows as constant tables in twips, together with the
 * lookups, unit conversion and ordering that work on such a table. Each FormLayout pairs a
 * window's own properties with a span over one of the control arrays, and the functions at the end
 * hand these layouts out by reference. The text fields and the span are views that copy nothing,
 * so what they point to has to outlive the layout; here it is static arrays and literals. ZOrder
 * relies on Find to resolve the control a label names, and on Find returning an address inside the
 * layout's own table.
 */
#include "ui/Layout.h"

#include <algorithm>
#include <array>

namespace velmora::ui {

// Linear search by exact, case-sensitive name. If two entries shared a name, the earlier one in
// the table would win and the later one could not be reached, so names have to be unique within a
// form. The pointer refers into the span's array, not to a copy, and stays valid as long as that
// array does.
const ControlLayout* FormLayout::Find(std::string_view controlName) const {
    for (const ControlLayout& c : controls) {
        if (c.name == controlName) {
            return &c;
        }
    }
    return nullptr;
}

// Searches in the opposite direction from Find: it starts from the control and looks for the label
// whose labelFor points at it. In the password layout, "Password" gives the entry Label1.
const ControlLayout* FormLayout::LabelOf(std::string_view controlName) const {
    for (const ControlLayout& c : controls) {
        // The kind is tested as well, so a labelFor on anything but a label is ignored here. An
        // empty controlName matches the first label that names nothing, so pass a real name.
        if (c.kind == ControlKind::Label && c.labelFor == controlName) {
            return &c;
        }
    }
    // Also the result for a control whose label merely stands before it in tab order without a
    // labelFor, such as RuleList after RulesLabel.
    return nullptr;
}

int TwipsToPixels(int twips, int dpi) {
    // Widened before the multiplication, so that a large twip value times the dpi does not
    // overflow int.
    const long long scaled = static_cast<long long>(twips) * dpi;
    const long long half = TwipsPerInch / 2;
    // Integer division truncates toward zero, so adding half an inch's worth rounds to nearest
    // only for non-negative values; negative ones are negated, rounded and negated back. Halves
    // therefore go away from zero on both sides: 255 twips at 144 dpi is 36720 / 1440 = 25.5 and
    // gives 26, and -255 gives -26.
    return static_cast<int>(scaled >= 0 ? (scaled + half) / TwipsPerInch
                                        : -((-scaled + half) / TwipsPerInch));
}

// Works in two passes: controls that name no other are sorted by tab index, then each label is put
// in before its target. For the main window the first pass gives Frame1, Text1, Command1, Label2,
// Password, HideMe; inserting Label3 and then Label1 gives Frame1, Label1, Text1, Command1,
// Label2, Label3, Password, HideMe.
std::vector<std::size_t> ZOrder(const FormLayout& layout) {
    const auto& controls = layout.controls;
    // Gives the control that entry i names, or null when labelFor is empty or matches nothing.
    // Both passes use this one test, so each index is added exactly once: a label with an unknown
    // target is simply placed by its own tab index.
    const auto names = [&](std::size_t i) -> const ControlLayout* {
        return controls[i].labelFor.empty() ? nullptr : layout.Find(controls[i].labelFor);
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (names(i) == nullptr) {
            order.push_back(i);
        }
    }
    // Stable, so controls with equal tab indices keep their table order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return controls[a].tabIndex < controls[b].tabIndex;
    });
    // Runs after the sort because a label's own tab index must not count: TitleLabel has 8 and
    // TitleText 7, yet the label has to come first. Two labels for one control would keep their
    // table order, the later one ending up next to the control.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (const ControlLayout* target = names(i)) {
            // Compares addresses, which works because Find returns a pointer into this same array.
            // The position is searched afresh for each label, since an insert shifts the entries
            // and invalidates iterators. A target that is itself a label still waiting to be
            // inserted is not found, and the label then goes to the end.
            const auto at = std::find_if(order.begin(), order.end(),
                                         [&](std::size_t j) { return &controls[j] == target; });
            order.insert(at, i);
        }
    }
    return order;
}

namespace {

using K = ControlKind;
using namespace Style;

// clang-format off
constexpr std::array<ControlLayout, 8> MainControls{{
    // name        kind        parent    caption                                                     left  top   width height tab shown
    {"Frame1",    K::Frame,   "",       "Welcome to Velmora",                                        120,   80, 3855, 1575, 0, true},
    {"Label3",    K::Label,   "Frame1", "Password to Lock/Unlock Window",                            240,  280, 3375,  255, 7, true, Bold | Underline | Centred, "Password"},
    {"Password",  K::TextBox, "Frame1", "",                                                          240,  600, 3375,  285, 6, true, Masked},
    {"Label2",    K::Label,   "Frame1", "Press CTRL +  SPACE on the window that you want to lock",   240, 1020, 3375,  495, 5, true, Underline | Centred},
    {"Label1",    K::Label,   "Frame1", "Enter Hwnd",                                                480, 1680, 1095,  255, 2, false, 0, "Text1"},
    {"Text1",     K::TextBox, "Frame1", "",                                                          480, 2040, 1455,  285, 1, false},
    {"Command1",  K::Button,  "Frame1", "HideWindow",                                               2640, 1920, 1095,  375, 3, false, Disabled},
    {"HideMe",    K::Button,  "",       "Hide Velmora To Taskbar Tray",                              120, 1680, 3855,  375, 8, true, Underline},
}};

// WindowLabel names the window the password unlocks; the lines below it sit one line lower.
// Note, under the buttons, says what the prompt is part of (Velmora closing) when it is.
constexpr std::array<ControlLayout, 6> PasswordControls{{
    {"Label1",       K::Label,   "", "Enter password to unlock window", 120,  125, 4335, 255, 3, true, Bold | Underline | Centred, "Password"},
    {"WindowLabel",  K::Label,   "", "",                                120,  445, 4335, 255, 4, true, Centred | TextLine},
    {"Password",     K::TextBox, "", "",                                120,  840, 4335, 285, 0, true, Masked},
    {"OKButton",     K::Button,  "", "OK",                             2400, 1200, 2055, 375, 1, true, Bold | Underline | DefaultButton},
    {"CancelButton", K::Button,  "", "Cancel",                          120, 1200, 2175, 375, 2, true, CancelButton},
    {"Note",         K::Label,   "", "",                                120, 1650, 4335, 600, 5, false, Centred | Note},
}};
// One box per hotkey, each under the label that says what it does.
constexpr std::array<ControlLayout, 9> HotKeyControls{{
    {"Label1",       K::Label,   "", "Hotkey to &lock the window in front:",        120,  120, 4335, 255, 5, true, 0, "HotKey"},
    {"HotKey",       K::HotKey,  "", "",                                            120,  390, 4335, 300, 0, true},
    {"ListLabel",    K::Label,   "", "Hotkey to show the locked windows' li&st:",   120,  780, 4335, 255, 6, true, 0, "ListHotKey"},
    {"ListHotKey",   K::HotKey,  "", "",                                            120, 1050, 4335, 300, 1, true},
    {"LockNowLabel", K::Label,   "", "Hotkey for Lock &now (empty for none):",      120, 1440, 4335, 255, 7, true, 0, "LockNowHotKey"},
    {"LockNowHotKey", K::HotKey, "", "",                                            120, 1710, 4335, 300, 2, true},
    {"Reason",       K::Label,   "", "",                                            120, 2100, 4335, 435, 8, true},
    {"OKButton",     K::Button,  "", "OK",                                         2400, 2610, 2055, 375, 3, true, DefaultButton},
    {"CancelButton", K::Button,  "", "Cancel",                                      120, 2610, 2175, 375, 4, true},
}};
// The rules dialog: "&" marks each control's key, Alt with it reaches the control (a label's key
// reaches the list or box after it). The two checks and the title box under the list are the
// chosen rule's: when it locks, and which of its windows.
constexpr std::array<ControlLayout, 19> RulesControls{{
    {"RulesLabel",    K::Label,    "", "&Programs locked by a rule:",        120,  120, 3495,  255,  0, true},
    {"RuleList",      K::ListBox,  "", "",                                    120,  390, 3495, 1815,  1, true},
    {"AddRunning",    K::Button,   "", "Add &running program...",            3735,  390, 2295,  375,  2, true},
    {"AddFile",       K::Button,   "", "Add program &file...",               3735,  855, 2295,  375,  3, true},
    {"Remove",        K::Button,   "", "Re&move",                            3735, 1320, 2295,  375,  4, true, Disabled},
    {"OpenCheck",     K::CheckBox, "", "Lock it when it &opens",              120, 2295, 2700,  285,  5, true, Disabled},
    {"MinimizeCheck", K::CheckBox, "", "Lock it when it is mi&nimized",      2925, 2295, 3105,  285,  6, true, Disabled},
    {"TitleLabel",    K::Label,    "", "Only windows whose &title has:",      120, 2685, 2700,  255,  8, true, Disabled, "TitleText"},
    {"TitleText",     K::TextBox,  "", "",                                   2925, 2655, 3105,  315,  7, true, Disabled | TextLine},
    {"AwayLabel",     K::Label,    "", "When you are away, Velmora locks every window of the programs above and its own window; other programs stay in view.", 120, 3075, 5910, 390, 9, true},
    {"IdleCheck",     K::CheckBox, "", "Lock them when &away for",            120, 3540, 2520,  285, 10, true},
    {"IdleMinutes",   K::TextBox,  "", "5",                                  2700, 3525,  615,  315, 11, true},
    {"MinutesLabel",  K::Label,    "", "minutes (1 to 120)",                 3405, 3570, 2625,  255, 12, true},
    {"SessionCheck",  K::CheckBox, "", "Lock them when the &session is locked or switched", 120, 3930, 5910, 285, 13, true},
    {"MuteCheck",     K::CheckBox, "", "M&ute a locked program's sound",      120, 4320, 5910,  285, 14, true},
    {"OneIconCheck",  K::CheckBox, "", "Show locked windows as one &icon",    120, 4710, 5910,  285, 15, true},
    {"Reason",        K::Label,    "", "",                                    120, 5070, 5910,  435, 16, true},
    {"OKButton",      K::Button,   "", "OK",                                 2415, 5580, 1695,  375, 17, true, DefaultButton},
    {"CancelButton",  K::Button,   "", "Cancel",                             4335, 5580, 1695,  375, 18, true, CancelButton},
}};
// Label1 has no labelFor; it precedes ProgramList only through their tab indices 0 and 1, so keep
// these adjacent when adding controls.
constexpr std::array<ControlLayout, 4> RunningControls{{
    {"Label1",       K::Label,    "", "&Programs with a window open now:",  120,  120, 5910,  255, 0, true},
    {"ProgramList",  K::ListView, "", "",                                   120,  390, 5910, 2595, 1, true},
    {"OKButton",     K::Button,   "", "Add",                               2415, 3105, 1695,  375, 2, true, DefaultButton},
    {"CancelButton", K::Button,   "", "Cancel",                            4335, 3105, 1695,  375, 3, true, CancelButton},
}};
// The list of locked windows: Enter is Unlock..., Esc is Close; with nothing locked the label
// says so.
constexpr std::array<ControlLayout, 5> LockedControls{{
    {"Label1",          K::Label,    "", "&Locked windows, in the order they were locked:", 120,  120, 5910,  255, 0, true, 0, "WindowList"},
    {"WindowList",      K::ListView, "", "",                                               120,  390, 5910, 2595, 1, true},
    {"UnlockButton",    K::Button,   "", "&Unlock...",                                     120, 3105, 1695,  375, 2, true, DefaultButton},
    {"UnlockAllButton", K::Button,   "", "Unlock &all...",                                2235, 3105, 1695,  375, 3, true},
    {"CloseButton",     K::Button,   "", "Close",                                         4335, 3105, 1695,  375, 4, true, CancelButton},
}};
// clang-format on

const FormLayout LockedLayout{
    "LockedWindowsForm", "Locked windows", 6150, 3600, Border::FixedDialog, false, "MS Sans Serif", 8.25,
    LockedControls};

// The client size is not computed from the controls. The lowest row ends at 5580 + 375 = 5955, and
// a margin of 120 makes 6075; moving or adding a row means changing this height too.
const FormLayout RulesLayout{"RulesForm", "Velmora Lock Rules", 6150, 6075,         Border::FixedDialog,
                             false,       "MS Sans Serif",      8.25, RulesControls};
const FormLayout RunningLayout{
    "RunningForm", "Add Running Program", 6150, 3600,           Border::FixedDialog,
    false,         "MS Sans Serif",       8.25, RunningControls};

// Label1, Text1 and Command1 start invisible, and their tops of 1680 and more lie below the 1575
// height of their parent Frame1.
const FormLayout MainLayout{"Form1", "Velmora",       4155, 2130,        Border::FixedSingle,
                            true,    "MS Sans Serif", 8.25, MainControls};
// The height of 1650 equals the top of the Note control, so the note starts exactly where the
// defined client area ends. Change the two together.
const FormLayout PasswordLayout{
    "PasswordForm", "Enter Password", 4650, 1650, Border::FixedDialog, false, "MS Sans Serif",
    8.25,           PasswordControls};

const FormLayout HotKeyLayout{"HotKeyForm", "Velmora Hotkey", 4650, 3105,          Border::FixedDialog,
                              false,        "MS Sans Serif",  8.25, HotKeyControls};

} // namespace

// Like the accessors after it, returns a constant with static storage, so the reference and any
// pointer found through it can be kept.
const FormLayout& MainWindowLayout() {
    return MainLayout;
}
const FormLayout& PasswordFormLayout() {
    return PasswordLayout;
}
const FormLayout& HotKeyFormLayout() {
    return HotKeyLayout;
}
const FormLayout& RulesFormLayout() {
    return RulesLayout;
}
const FormLayout& RunningProgramsLayout() {
    return RunningLayout;
}
const FormLayout& LockedWindowsLayout() {
    return LockedLayout;
}

} // namespace velmora::ui
