/*
 * Exercises the forms runtime through real Win32 windows: a layout is built into a form, the form
 * is loaded and shown, and its windows are then inspected with plain Win32 calls. Input is sent or
 * posted to the controls as messages, and the events that come back are kept as strings in a log
 * that the tests compare in order. Posted messages take effect only when the fixture's pump, or a
 * modal show, runs them through a message loop. The later tests cover the ways a form ends:
 * hidden, destroyed, or cut short by a quit message.
 */
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32FormsRuntime.h"
#include "ui/Layout.h"

namespace {

using velmora::ChangeOrigin;
using velmora::Form;
using velmora::ModalResult;
using velmora::ui::ControlKind;
using velmora::ui::ControlLayout;
using velmora::ui::FormLayout;
using velmora::ui::TwipsToPixels;
namespace Style = velmora::ui::Style;

// The forms interface carries window handles as integers. Widening to pointer size first makes the
// cast to HWND well formed on both 32-bit and 64-bit builds; 0 becomes the null handle.
HWND H(velmora::Hwnd h) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h));
}

// An event sink that turns events into log lines such as "Click OKButton" or "Change Text1 user".
// Click and Change log before they call their optional handler, so the entry is already there when
// the handler shows a form modally or reads the box.
struct Recorder : velmora::FormEvents {
    std::vector<std::string> log;
    std::function<void(std::string_view)> onClick;
    std::function<void(std::string_view, ChangeOrigin)> onChange;
    bool windowExistedAtLoad = false;
    // Borrowed pointer into the layout, read by Form_Load as a zero-terminated string. It has to
    // be set before the form is loaded.
    const char* caption = nullptr;

    void Form_Load() override {
        log.push_back("Load");
        // This process's window only: another program of the session may show the same caption.
        HWND hwnd = nullptr;
        // Passing the previous hit back in continues the search behind it. The loop leaves hwnd at
        // the first match of this process, or null once there are no more matches.
        while ((hwnd = ::FindWindowExA(nullptr, hwnd, velmora::win32::FormClassName, caption)) != nullptr) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(hwnd, &pid);
            if (pid == ::GetCurrentProcessId()) {
                break;
            }
        }
        // Load has to run when the window is already created but not yet shown, so a visible
        // window counts as a failure just as a missing one does.
        windowExistedAtLoad = hwnd != nullptr && !::IsWindowVisible(hwnd);
    }
    void Form_Unload() override { log.push_back("Unload"); }
    // The id is logged in decimal: 0x0010 gives "SystemCommand 16".
    void SystemCommand(std::uint32_t id) override { log.push_back("SystemCommand " + std::to_string(id)); }
    void Click(std::string_view control) override {
        log.push_back("Click " + std::string(control));
        if (onClick) {
            onClick(control);
        }
    }
    void Change(std::string_view control, ChangeOrigin origin) override {
        // An origin that is neither Program nor Refused is logged as the user's.
        log.push_back("Change " + std::string(control) +
                      (origin == ChangeOrigin::Program   ? " program"
                       : origin == ChangeOrigin::Refused ? " refused"
                                                         : " user"));
        if (onChange) {
            onChange(control, origin);
        }
    }
};

// The controls as a test from outside finds them: every descendant, by its control identifier.
BOOL CALLBACK CollectControl(HWND child, LPARAM context) {
    (*reinterpret_cast<std::map<int, HWND>*>(context))[::GetDlgCtrlID(child)] = child;
    // Returning FALSE would stop the enumeration at the first control.
    return TRUE;
}

std::map<int, HWND> ControlsById(HWND form) {
    std::map<int, HWND> found;
    ::EnumChildWindows(form, &CollectControl, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A control's rectangle in the form's client coordinates, the system the layout positions use.
// MapWindowPoints takes the RECT as two points, its top left and bottom right corners, hence the
// count of 2.
RECT InClient(HWND form, HWND control) {
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The index is LOGPIXELSX or LOGPIXELSY. A null window gives the device context of the whole
// screen, which must be handed back with ReleaseDC.
int ScreenDpi(int index) {
    HDC dc = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(dc, index);
    ::ReleaseDC(nullptr, dc);
    return dpi;
}

// Gives every test a fresh runtime with no forms in it. The settings store is declared before the
// runtime because the runtime is constructed with it; members are destroyed in reverse order, so
// the store also outlives it.
class FormsRuntimeTest : public ::testing::Test {
protected:
    // The caption goes in first because Form_Load, raised by Load, searches for the window by it.
    // The form is built on a reference to the recorder, so the tests declare the recorder first
    // and it is destroyed last.
    std::unique_ptr<Form> Load(const FormLayout& layout, Recorder& events) {
        events.caption = layout.caption.data();
        auto form = runtime.BuildForm(layout, events);
        form->Load();
        return form;
    }
    // Finds a control's window by its identifier, which is FirstControlId plus its index in the
    // layout: the third control has FirstControlId + 2. GetDlgItem looks at direct children only,
    // so the real parent is needed, and GetParentOf calls back here for a control inside a frame
    // until it meets one with no parent name. The name must exist in the layout, as the result of
    // Find is dereferenced unchecked.
    HWND Control(const Form& form, const FormLayout& layout, std::string_view name) {
        const ControlLayout* c = layout.Find(name);
        return ::GetDlgItem(GetParentOf(form, layout, *c),
                            velmora::win32::FirstControlId + static_cast<int>(c - layout.controls.data()));
    }
    HWND GetParentOf(const Form& form, const FormLayout& layout, const ControlLayout& c) {
        if (c.parent.empty()) {
            return H(form.hWnd());
        }
        return Control(form, layout, c.parent);
    }
    // Everything already posted, through the runtime's own dispatch (the dialog manager included).
    void Pump() {
        MSG msg{};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessage hands WM_QUIT over like another message, so it is caught here and not
            // dispatched. Its exit code is kept and the rest of the queue is still drained.
            if (msg.message == WM_QUIT) {
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            runtime.Dispatch(msg);
        }
    }

    velmora::win32::RegistrySettingsStore settings;
    velmora::win32::Win32FormsRuntime runtime{::GetModuleHandleA(nullptr), settings};
    // Stays -1 until Pump meets a WM_QUIT, which tells "no quit" from a quit with code 0.
    int quitCode = -1;
};

TEST_F(FormsRuntimeTest, BuildsEachLayoutInPixelsAtTheDisplayDpi) {
    const int dpiX = ScreenDpi(LOGPIXELSX);
    const int dpiY = ScreenDpi(LOGPIXELSY);
    for (const FormLayout* layout : {&velmora::ui::MainWindowLayout(), &velmora::ui::PasswordFormLayout(),
                                     &velmora::ui::HotKeyFormLayout()}) {
        SCOPED_TRACE(std::string(layout->name));
        Recorder events;
        auto form = Load(*layout, events);
        HWND hwnd = H(form->hWnd());
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(events.windowExistedAtLoad);
        EXPECT_EQ(events.log, std::vector<std::string>{"Load"});
        EXPECT_FALSE(form->Visible());

        char caption[64] = {};
        ::GetWindowTextA(hwnd, caption, sizeof(caption));
        EXPECT_EQ(std::string_view(caption), layout->caption);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        // The layout gives the size of the client area, not of the whole window with its caption
        // and borders. A client rectangle starts at 0,0, so right and bottom are its width and
        // height.
        EXPECT_EQ(client.right, TwipsToPixels(layout->clientWidth, dpiX));
        EXPECT_EQ(client.bottom, TwipsToPixels(layout->clientHeight, dpiY));
        RECT outer{};
        ::GetWindowRect(hwnd, &outer);
        // Left plus right is twice the window's centre, so for a centred window it equals the
        // screen width. One pixel is allowed for an odd remainder: a window 301 wide on a 1920
        // screen may span 809 to 1110, which sums to 1919.
        EXPECT_LE(std::abs((outer.left + outer.right) - ::GetSystemMetrics(SM_CXSCREEN)), 1);
        EXPECT_LE(std::abs((outer.top + outer.bottom) - ::GetSystemMetrics(SM_CYSCREEN)), 1);
        const LONG style = ::GetWindowLongA(hwnd, GWL_STYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

        const std::map<int, HWND> byId = ControlsById(hwnd);
        for (std::size_t i = 0; i < layout->controls.size(); ++i) {
            const ControlLayout& c = layout->controls[i];
            SCOPED_TRACE(std::string(c.name));
            const auto it = byId.find(velmora::win32::FirstControlId + static_cast<int>(i));
            ASSERT_NE(it, byId.end());
            HWND control = it->second;
            int left = TwipsToPixels(c.left, dpiX);
            int top = TwipsToPixels(c.top, dpiY);
            // A child's layout position is relative to its frame, so the frame's offset is added
            // to get client coordinates. The two are converted separately, as the two windows are
            // placed separately; rounding their sum once could land on another pixel. The frame
            // itself is taken to sit directly on the form.
            if (!c.parent.empty()) {
                const ControlLayout* frame = layout->Find(c.parent);
                left += TwipsToPixels(frame->left, dpiX);
                top += TwipsToPixels(frame->top, dpiY);
                // Inside the frame, so the frame clips it.
                EXPECT_EQ(::GetParent(control), GetParentOf(*form, *layout, c));
            } else {
                EXPECT_EQ(::GetParent(control), hwnd);
            }
            const RECT r = InClient(hwnd, control);
            EXPECT_EQ(r.left, left);
            EXPECT_EQ(r.top, top);
            EXPECT_EQ(r.right - r.left, TwipsToPixels(c.width, dpiX));
            EXPECT_EQ(r.bottom - r.top, TwipsToPixels(c.height, dpiY));

            const LONG cs = ::GetWindowLongA(control, GWL_STYLE);
            // The style bit is read, not IsWindowVisible, which would report FALSE for every
            // control while the form itself is still hidden.
            EXPECT_EQ((cs & WS_VISIBLE) != 0, c.visible);
            EXPECT_EQ((cs & WS_DISABLED) != 0, c.Has(Style::Disabled));
            if (c.kind == ControlKind::TextBox || c.kind == ControlKind::Button ||
                c.kind == ControlKind::HotKey) {
                EXPECT_TRUE(cs & WS_TABSTOP);
            }
            if (c.kind == ControlKind::HotKey) {
                char className[32] = {};
                ::GetClassNameA(control, className, sizeof className);
                EXPECT_STREQ(className, HOTKEY_CLASSA);
            }
            if (c.kind == ControlKind::Label) {
                // The low bits of a static or button style hold one type number, not independent
                // flags. The field has to be masked out and compared whole, since other types
                // share bits with SS_CENTER or BS_DEFPUSHBUTTON.
                EXPECT_EQ((cs & SS_TYPEMASK) == SS_CENTER, c.Has(Style::Centred));
            }
            if (c.kind == ControlKind::Button) {
                EXPECT_EQ((cs & BS_TYPEMASK) == BS_DEFPUSHBUTTON, c.Has(Style::DefaultButton));
            }
            if (c.Has(Style::Masked)) {
                EXPECT_TRUE(cs & ES_PASSWORD);
                // A Unicode edit control can take characters outside the ANSI code page, which a
                // password may contain. For the same reason the masked box is addressed with the W
                // functions.
                EXPECT_TRUE(::IsWindowUnicode(control));
                EXPECT_EQ(::SendMessageW(control, EM_GETPASSWORDCHAR, 0, 0), L'*');
            }
            LOGFONTA font{};
            ASSERT_TRUE(::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)),
                                     sizeof(font), &font));
            EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
            // 825 / 7200 is 8.25 / 72, the usual conversion from points to pixels at a given DPI.
            // At 96 DPI it gives 825 * 96 / 7200 = 11, so lfHeight is -11; the minus sign asks for
            // character height, not cell height.
            EXPECT_EQ(font.lfHeight, -::MulDiv(825, dpiY, 7200));
            EXPECT_EQ(font.lfWeight >= FW_BOLD, c.Has(Style::Bold));
            EXPECT_EQ(font.lfUnderline != 0, c.Has(Style::Underline));
        }
    }
}

// The shell gives a button to a visible window without an owner, and none to an owned one unless
// it has WS_EX_APPWINDOW. The main window must therefore have no owner, and the dialog a hidden
// one.
TEST_F(FormsRuntimeTest, OnlyTheMainWindowHasATaskBarButton) {
    Recorder mainEvents;
    Recorder dialogEvents;
    auto main = Load(velmora::ui::MainWindowLayout(), mainEvents);
    auto dialog = Load(velmora::ui::PasswordFormLayout(), dialogEvents);
    EXPECT_EQ(::GetWindow(H(main->hWnd()), GW_OWNER), nullptr);
    HWND owner = ::GetWindow(H(dialog->hWnd()), GW_OWNER);
    ASSERT_NE(owner, nullptr);
    // The desktop as parent shows that the owner is a top-level window and not a child of
    // something else.
    EXPECT_EQ(::GetAncestor(owner, GA_PARENT), ::GetDesktopWindow());
    EXPECT_FALSE(::IsWindowVisible(owner));
    EXPECT_FALSE(::GetWindowLongA(H(dialog->hWnd()), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(::GetWindowLongA(H(dialog->hWnd()), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    // Loading the dialog second must not replace the main window the runtime remembers.
    EXPECT_EQ(runtime.MainWindow(), H(main->hWnd()));
}

TEST_F(FormsRuntimeTest, TabOrderFollowsTabIndexAndTheFirstTextBoxHasTheFocus) {
    struct Case {
        const FormLayout* layout;
        bool activatedWhileHidden;           // put into the topmost band first, as the prompt is
        // The first name is repeated at the end, so the last step also checks that the order wraps
        // around.
        std::vector<std::string_view> cycle; // from the focus on first show, Tab after Tab
    };
    const std::vector<Case> cases = {
        {&velmora::ui::MainWindowLayout(), false, {"Password", "HideMe", "Password"}},
        {&velmora::ui::PasswordFormLayout(), false, {"Password", "OKButton", "CancelButton", "Password"}},
        {&velmora::ui::PasswordFormLayout(), true, {"Password", "OKButton", "CancelButton", "Password"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + (c.activatedWhileHidden ? " activated while hidden" : ""));
        Recorder events;
        auto form = Load(*c.layout, events);
        // Without SWP_NOACTIVATE this call activates the window while it is still hidden. The
        // first show afterwards must put the focus in the first box all the same.
        if (c.activatedWhileHidden) {
            ::SetWindowPos(H(form->hWnd()), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        form->Show();
        Pump();
        EXPECT_EQ(::GetFocus(), Control(*form, *c.layout, c.cycle[0]));
        HWND at = Control(*form, *c.layout, c.cycle[0]);
        for (std::size_t i = 1; i < c.cycle.size(); ++i) {
            // Asks the dialog manager which control comes next without moving the focus. Disabled
            // and hidden controls are skipped, so they do not appear in the expected cycle.
            at = ::GetNextDlgTabItem(H(form->hWnd()), at, FALSE);
            EXPECT_EQ(at, Control(*form, *c.layout, c.cycle[i])) << "step " << i;
        }
    }
}

// What a screen reader announces for each box: the name MSAA gives its client object, which for
// a box without a text of its own is the label just before it.
TEST_F(FormsRuntimeTest, AScreenReaderNamesEachBoxAfterItsLabel) {
    // COM initialisation is counted per thread: S_FALSE, for a thread already initialised, is a
    // success too and is balanced by the CoUninitialize at the end.
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    struct Case {
        const FormLayout* layout;
        std::string_view control;
        std::wstring name;
    };
    const Case cases[] = {
        {&velmora::ui::MainWindowLayout(), "Password", L"Password to Lock/Unlock Window"},
        {&velmora::ui::PasswordFormLayout(), "Password", L"Enter password to unlock window"},
        {&velmora::ui::HotKeyFormLayout(), "HotKey", L"Hotkey to lock the window in front:"},
        {&velmora::ui::HotKeyFormLayout(), "ListHotKey", L"Hotkey to show the locked windows' list:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + "." + std::string(c.control));
        Recorder events;
        auto form = Load(*c.layout, events);
        form->Show();
        Pump();
        IAccessible* accessible = nullptr;
        // __uuidof, not IID_IAccessible: MinGW's x86-64 oleacc library resolves that name to an
        // import thunk, whose bytes are then taken for the interface's id.
        ASSERT_EQ(::AccessibleObjectFromWindow(Control(*form, *c.layout, c.control), OBJID_CLIENT,
                                               __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)),
                  S_OK);
        VARIANT self{};
        self.vt = VT_I4;
        // CHILDID_SELF asks for the name of the box itself, not of an element within it.
        self.lVal = CHILDID_SELF;
        BSTR name = nullptr;
        EXPECT_EQ(accessible->get_accName(self, &name), S_OK);
        // A null BSTR means there is no name. It is turned into an empty string because a
        // std::wstring cannot be built from a null pointer.
        EXPECT_EQ(std::wstring(name != nullptr ? name : L""), c.name);
        ::SysFreeString(name);
        // The reference must be given back before the form goes and before COM is shut down on
        // this thread.
        accessible->Release();
    }
    ::CoUninitialize();
}

TEST_F(FormsRuntimeTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    struct Case {
        const FormLayout* layout;
        UINT key;
        std::vector<std::string> log;
    };
    // The password form maps Enter and Esc to its two buttons. The main window has neither a
    // default nor a cancel button to press, so there both keys must leave the log at "Load".
    const std::vector<Case> cases = {
        {&velmora::ui::PasswordFormLayout(), VK_RETURN, {"Load", "Click OKButton"}},
        {&velmora::ui::PasswordFormLayout(), VK_ESCAPE, {"Load", "Click CancelButton"}},
        {&velmora::ui::MainWindowLayout(), VK_RETURN, {"Load"}},
        {&velmora::ui::MainWindowLayout(), VK_ESCAPE, {"Load"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + " key " + std::to_string(c.key));
        Recorder events;
        auto form = Load(*c.layout, events);
        form->Show();
        Pump();
        HWND box = Control(*form, *c.layout, "Password");
        // The keys below are posted, not sent: a sent message goes straight to the window
        // procedure and would bypass the dialog manager, which turns Enter and Esc into button
        // presses in the message loop.
        ASSERT_EQ(::GetFocus(), box);
        ::PostMessageW(box, WM_KEYDOWN, c.key, 1);
        ::PostMessageW(box, WM_KEYUP, c.key, 0xC0000001);
        Pump();
        EXPECT_EQ(events.log, c.log);
        EXPECT_TRUE(form->Visible());
    }
}

TEST_F(FormsRuntimeTest, ClicksAndChangesAreRaisedUnderTheControlsNames) {
    const FormLayout& layout = velmora::ui::MainWindowLayout();
    Recorder events;
    auto form = Load(layout, events);
    form->Show();
    Pump();
    HWND hwnd = H(form->hWnd());
    HWND hideMe = Control(*form, layout, "HideMe");
    HWND text1 = Control(*form, layout, "Text1");
    // A real button click arrives as WM_COMMAND with the button's handle in lParam. The forged
    // step sends this same wParam with lParam 0, and no Click may come of it.
    const WPARAM hideMeClicked = MAKEWPARAM(::GetDlgCtrlID(hideMe), BN_CLICKED);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> log;
    };
    // Changes to a text box are reported with their origin. Setting a label or enabling a button
    // raises nothing, hence the empty logs. The steps build on each other, and the texts checked
    // after the loop are their combined result.
    const std::vector<Step> steps = {
        {"button clicked", [&] { ::SendMessageA(hideMe, BM_CLICK, 0, 0); }, {"Click HideMe"}},
        {"notification forged without the button",
         [&] { ::SendMessageA(hwnd, WM_COMMAND, hideMeClicked, 0); },
         {}},
        {"program sets a box", [&] { form->SetText("Text1", "1A2B"); }, {"Change Text1 program"}},
        {"user types into it", [&] { ::SendMessageA(text1, WM_CHAR, 'C', 1); }, {"Change Text1 user"}},
        {"user types into the masked box",
         [&] { ::SendMessageW(Control(*form, layout, "Password"), WM_CHAR, L'\u20ac', 1); },
         {"Change Password user"}},
        {"program sets a label", [&] { form->SetText("Label1", "x"); }, {}},
        {"program enables a button", [&] { form->SetEnabled("Command1", true); }, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        events.log.clear();
        s.act();
        Pump();
        EXPECT_EQ(events.log, s.log);
    }
    // SetWindowText leaves the caret at the start, so the typed character comes first.
    EXPECT_EQ(form->GetText("Text1"), "C1A2B");
    EXPECT_EQ(form->GetText("Label1"), "x");
    EXPECT_TRUE(form->Enabled("Command1"));
    // Starts with other content so that the comparison shows the call replaced it. The euro sign
    // typed above, U+20AC, comes back as the three UTF-8 bytes E2 82 AC.
    std::string secret = "stale";
    ASSERT_TRUE(form->GetSecretText("Password", secret));
    EXPECT_EQ(secret, "\xe2\x82\xac");
    EXPECT_FALSE(form->GetSecretText("NoSuchControl", secret));
}

// A guarded box takes back whatever reaches it from the keyboard, the clipboard, Undo or
// another program: the text and the caret as they were, nothing left to undo, and the handler
// told only once the edit control is done with the message.
TEST_F(FormsRuntimeTest, AGuardedBoxTakesEveryChangeBackWithItsCaretAndNothingToUndo) {
    const FormLayout& layout = velmora::ui::MainWindowLayout();
    Recorder events;
    auto form = Load(layout, events);
    form->Show();
    Pump();
    HWND box = Control(*form, layout, "Password");
    ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"owner"));
    ::SendMessageW(box, EM_SETSEL, 2, 2);
    // Guarding starts only after the text and caret are in place, so "owner" with the caret at 2
    // is the state each refusal must restore.
    form->GuardText("Password", true);
    std::wstring seenByHandler;
    // Reads the box from inside the handler. If the refusal were told before the text was
    // restored, this would catch the changed text.
    events.onChange = [&](std::string_view, ChangeOrigin origin) {
        if (origin == ChangeOrigin::Refused) {
            wchar_t text[32] = {};
            ::GetWindowTextW(box, text, 32);
            seenByHandler = text;
        }
    };
    // Something to paste, and something the box could undo.
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        // SetClipboardData needs movable memory and takes ownership of it on success, so the block
        // is not freed here. The size includes the terminating zero: 7 wide characters, 14 bytes.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(L"pasted"));
        std::memcpy(::GlobalLock(memory), L"pasted", sizeof(L"pasted"));
        ::GlobalUnlock(memory);
        ::SetClipboardData(CF_UNICODETEXT, memory);
        ::CloseClipboard();
    }
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // WM_CLEAR deletes only what is selected, so that step first selects the whole text.
    const std::vector<Step> steps = {
        {"a key typed", [&] { ::SendMessageW(box, WM_CHAR, L'x', 1); }},
        {"Backspace", [&] { ::SendMessageW(box, WM_CHAR, VK_BACK, 1); }},
        {"pasted", [&] { ::SendMessageW(box, WM_PASTE, 0, 0); }},
        {"cleared",
         [&] {
             ::SendMessageW(box, EM_SETSEL, 0, -1);
             ::SendMessageW(box, WM_CLEAR, 0, 0);
         }},
        {"undone", [&] { ::SendMessageW(box, WM_UNDO, 0, 0); }},
        {"set by another program",
         [&] { ::SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x")); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ::SendMessageW(box, EM_SETSEL, 2, 2);
        events.log.clear();
        seenByHandler.clear();
        s.act();
        Pump();
        wchar_t text[32] = {};
        ::GetWindowTextW(box, text, 32);
        EXPECT_STREQ(text, L"owner");
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // The clearing step moved the selection itself, so the caret is not expected at 2 after
        // it.
        if (std::string_view(s.what) != "cleared") {
            EXPECT_EQ(start, 2u);
            EXPECT_EQ(end, 2u);
        }
        EXPECT_EQ(::SendMessageW(box, EM_CANUNDO, 0, 0), 0) << "nothing typed is left to undo";
        // Undo of nothing changes nothing, and a change that is no change raises nothing.
        if (std::string_view(s.what) != "undone") {
            EXPECT_EQ(events.log, std::vector<std::string>{"Change Password refused"});
            EXPECT_EQ(seenByHandler, L"owner") << "the handler sees the text already taken back";
        }
    }
    // The program's own change still goes through, and is what the next refusal keeps.
    form->SetText("Password", "new");
    ::SendMessageW(box, WM_CHAR, L'y', 1);
    EXPECT_EQ(form->GetText("Password"), "new");
    // Unguarded, the user's change is the user's again.
    form->GuardText("Password", false);
    // Drops the entries of the program's change and of the refusals above, leaving only what the
    // unguarded key raises.
    events.log.clear();
    ::SendMessageW(box, WM_CHAR, L'z', 1);
    EXPECT_EQ(events.log, std::vector<std::string>{"Change Password user"});
}

TEST_F(FormsRuntimeTest, TheHotKeyControlHasTheFocusKeepsItsRulesAndTellsItsChanges) {
    const FormLayout& layout = velmora::ui::HotKeyFormLayout();
    Recorder events;
    auto form = Load(layout, events);
    // The second argument names the combinations that are not accepted, a key alone or with Shift
    // only; the third gives the modifiers put in their place.
    form->SetHotKeyRules("HotKey", HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
    // The low byte is the virtual key, the high byte the modifiers: Ctrl+Space is 0x0220, and the
    // Ctrl+Alt+P expected further down is 0x0650.
    form->SetHotKey("HotKey", MAKEWORD(VK_SPACE, HOTKEYF_CONTROL));
    EXPECT_EQ(form->GetHotKey("HotKey"), MAKEWORD(VK_SPACE, HOTKEYF_CONTROL));
    form->Show();
    Pump();
    HWND control = Control(*form, layout, "HotKey");
    ASSERT_EQ(::GetFocus(), control);
    // Setting the hotkey from the program and showing the form raise no Change.
    EXPECT_EQ(events.log, std::vector<std::string>{"Load"});

    // A key without a modifier: the rules put Ctrl+Alt to it.
    ::SendMessageW(control, WM_KEYDOWN, 'P', 1);
    ::SendMessageW(control, WM_KEYUP, 'P', 0xC0000001);
    Pump();
    EXPECT_EQ(form->GetHotKey("HotKey"), MAKEWORD('P', HOTKEYF_CONTROL | HOTKEYF_ALT));
    // Guards the back() below, which is undefined on an empty vector. Only the last entry is
    // compared, so the number of notifications one key press causes is left open.
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "Change HotKey user");
    EXPECT_EQ(form->GetHotKey("Reason"), 0) << "a label is no hotkey control";
}

TEST_F(FormsRuntimeTest, SystemMenuEntriesRaiseTheirCommandAndNoOther) {
    const FormLayout& layout = velmora::ui::MainWindowLayout();
    Recorder events;
    auto form = Load(layout, events);
    // Identifiers from 0xF000 up belong to the system's own commands; 0xF010 is SC_MOVE. The next
    // one is refused because its low four bits are not zero.
    EXPECT_FALSE(form->AppendSystemMenu(0xF010, "kept by the system"));
    EXPECT_FALSE(form->AppendSystemMenu(0x0011, "low bits"));
    ASSERT_TRUE(form->AppendSystemMenu(0x0010, "&Hotkey..."));
    HWND hwnd = H(form->hWnd());
    // FALSE returns the window's own copy of the menu, the one the entry was added to; TRUE would
    // reset it.
    HMENU menu = ::GetSystemMenu(hwnd, FALSE);
    char text[32] = {};
    ASSERT_GT(::GetMenuStringA(menu, 0x0010, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Hotkey...");

    events.log.clear();
    // The system uses the low four bits; the entry is the same with them set.
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 0x0013, 0);
    ::SendMessageW(hwnd, WM_SYSCOMMAND, 0x0020, 0);
    // 0x0013 with its low four bits masked off is 0x0010, logged as 16. 0x0020 was not added to
    // the menu and leaves no entry.
    EXPECT_EQ(events.log, std::vector<std::string>{"SystemCommand 16"});
}

TEST_F(FormsRuntimeTest, ModalShowDisablesTheOtherWindowsAndKeepsDispatchingTheirMessages) {
    const FormLayout& layout = velmora::ui::PasswordFormLayout();
    Recorder mainEvents;
    Recorder events;
    auto main = Load(velmora::ui::MainWindowLayout(), mainEvents);
    auto dialog = Load(layout, events);
    main->Show();
    Pump();
    HWND mainHwnd = H(main->hWnd());

    // Both variables start with values the test does not expect, so it fails if the click handler
    // does not run.
    bool mainEnabledDuring = true;
    ModalResult nested = ModalResult::Failed;
    // Runs inside the dialog's modal loop. The nested ShowModal must return at once instead of
    // starting a second loop, and Hide is what ends the outer one.
    events.onClick = [&](std::string_view) {
        mainEnabledDuring = ::IsWindowEnabled(mainHwnd) != FALSE;
        nested = dialog->ShowModal();
        dialog->Hide();
    };
    // Queued before the dialog shows: the main window's message must get through the modal loop.
    ::PostMessageA(Control(*main, velmora::ui::MainWindowLayout(), "HideMe"), BM_CLICK, 0, 0);
    ::PostMessageA(Control(*dialog, layout, "OKButton"), BM_CLICK, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), ModalResult::Hidden);
    EXPECT_EQ(nested, ModalResult::AlreadyShown);
    EXPECT_FALSE(mainEnabledDuring);
    // The main window has to be enabled again once the modal show is over, or it would accept no
    // more input.
    EXPECT_TRUE(::IsWindowEnabled(mainHwnd));
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(mainEvents.log, (std::vector<std::string>{"Load", "Click HideMe"}));
    EXPECT_EQ(events.log, (std::vector<std::string>{"Load", "Click OKButton"}));
}

TEST_F(FormsRuntimeTest, ClosingTheDialogDestroysItAndLeavesAHarmlessForm) {
    const FormLayout& layout = velmora::ui::PasswordFormLayout();
    Recorder events;
    auto dialog = Load(layout, events);
    ::PostMessageA(H(dialog->hWnd()), WM_CLOSE, 0, 0);
    // ShowModal blocks until the dialog ends, so the close message had to be in the queue
    // beforehand.
    EXPECT_EQ(dialog->ShowModal(), ModalResult::Destroyed);
    EXPECT_EQ(events.log, (std::vector<std::string>{"Load", "Unload"}));
    EXPECT_TRUE(dialog->Destroyed());
    EXPECT_EQ(dialog->hWnd(), 0u);
    EXPECT_FALSE(dialog->Visible());
    // From here on the form object outlives its window. Each call must return a neutral answer,
    // such as Failed, an empty text or false, and must not touch the destroyed window.
    EXPECT_EQ(dialog->ShowModal(), ModalResult::Failed);
    dialog->SetText("Password", "x");
    dialog->Show();
    dialog->Hide();
    EXPECT_EQ(dialog->GetText("Password"), "");
    std::string secret;
    EXPECT_FALSE(dialog->GetSecretText("Password", secret));
    EXPECT_FALSE(dialog->Enabled("OKButton"));
}

TEST_F(FormsRuntimeTest, QuitDuringAModalShowEndsItAndReachesTheOuterLoop) {
    Recorder events;
    auto dialog = Load(velmora::ui::PasswordFormLayout(), events);
    ::PostQuitMessage(7);
    // The modal loop takes the quit message out of the queue and ends. The dialog is only hidden,
    // not destroyed, so the result is Hidden.
    EXPECT_EQ(dialog->ShowModal(), ModalResult::Hidden);
    EXPECT_FALSE(dialog->Visible());
    Pump();
    // The modal loop must post the quit again with its code; otherwise the outer loop would never
    // learn that the program is to end.
    EXPECT_EQ(quitCode, 7);
}

TEST_F(FormsRuntimeTest, ClosingTheMainWindowUnloadsAndQuits) {
    Recorder events;
    auto main = Load(velmora::ui::MainWindowLayout(), events);
    main->Show();
    ::SendMessageA(H(main->hWnd()), WM_CLOSE, 0, 0);
    EXPECT_EQ(events.log, (std::vector<std::string>{"Load", "Unload"}));
    EXPECT_TRUE(main->Destroyed());
    // The runtime must forget the handle when the window is destroyed, as Windows may reuse it for
    // another window.
    EXPECT_EQ(runtime.MainWindow(), nullptr);
    Pump();
    EXPECT_EQ(quitCode, 0);
}

} // namespace
