#pragma once

#include <windows.h>

#include <string_view>

#include "support/WindowQuery.h"
#include "ui/Layout.h"

namespace velmora::e2e {

// The identifier the forms runtime gives the control of that name in the layout; 0 when the
// layout has no such control.
inline int ControlIdOf(const ui::FormLayout& layout, std::string_view name) {
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        if (layout.controls[i].name == name) {
            return ControlId(i);
        }
    }
    return 0;
}

// The control of that name in a window built from the layout, or nullptr.
inline HWND FindControl(HWND form, const ui::FormLayout& layout, std::string_view name) {
    const int id = ControlIdOf(layout, name);
    return id == 0 ? nullptr : FindChildById(form, id);
}

} // namespace velmora::e2e
