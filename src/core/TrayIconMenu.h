#pragma once

#include <cstdint>

namespace velmora {

class Form1;
class FormsRuntime;
class LockTable;
class UnderWay;

// The shortcut menu of a locked window's icon: "Unlock...", "Unlock all...", "Show Velmora...".
// Each entry is a door onto the main window's one unlock road.
class TrayIconMenu {
public:
    TrayIconMenu(FormsRuntime& forms, Form1& form1, LockTable& table, UnderWay& underWay)
        : forms_(forms), form1_(form1), table_(table), underWay_(underWay) {}

    void Show(std::int16_t slot);

private:
    FormsRuntime& forms_;
    Form1& form1_;
    LockTable& table_;
    UnderWay& underWay_;
};

} // namespace velmora
