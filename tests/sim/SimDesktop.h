#pragma once

// The simulated desktop: an in-memory fake of every platform interface the program uses,
// with fault injection, for the unit tests. Never linked into Velmora.exe.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Forms.h"
#include "platform/NotifyIconData.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/System.h"
#include "platform/VersionInfo.h"
#include "platform/WindowManager.h"

namespace velmora::sim {

class SimDesktop;
class SimForm;

// UTF-8 <-> UTF-16 for the tests' titles (the sim keeps every text in UTF-8).
std::u16string Utf16(std::string_view utf8);
std::string Utf8(std::u16string_view utf16);

struct SimWindow {
    Hwnd hwnd = 0;
    std::string title; // UTF-8; the ANSI calls see "?" for every character outside ASCII
    std::string className = "SimWindow";
    bool visible = true;
    Hicon bigIcon = 0;        // answer to WM_GETICON ICON_BIG
    Hicon smallIcon = 0;      // answer to WM_GETICON ICON_SMALL
    Hicon classSmallIcon = 0; // GetClassLongPtrA(GCLP_HICONSM)
    Hicon classIcon = 0;      // GetClassLongPtrA(GCLP_HICON)
    Hwnd owner = 0;
    bool hung = false;                  // answers no message; async requests to it wait until Unhang
    std::uint32_t asyncShowDelayMs = 0; // ShowWindowAsync takes effect once this much time has passed
    bool refusesShowWindow = false;     // ShowWindow and ShowWindowAsync fail (an elevated window)
    bool topMost = false;
    std::uint32_t processId = 100;
    std::uint32_t threadId = 200;
    WndProcValue proc = 0; // current window procedure; 0 for windows of other programs
    // Every WM_SETICON the window received, in order: (wParam, lParam).
    std::vector<std::pair<std::uint32_t, Hicon>> setIcons;
    // Called after the window's visibility changed through ShowWindow/ShowWindowAsync.
    std::function<void(SimWindow&)> onShowChanged;
    // GWL_EXSTYLE, and the attributes SetLayeredWindowAttributes gave a layered window; a
    // layered window without them paints itself with UpdateLayeredWindow. Taking WS_EX_LAYERED
    // away drops them, as Windows does.
    std::uint32_t exStyle = 0;
    bool layeredAttributes = false;
    std::uint32_t colorKey = 0;
    std::uint8_t alpha = 255;
    std::uint32_t layeredFlags = 0;
    // What a person would see of it: visible, and not made fully transparent.
    bool Seen() const;
    bool enabled = true;
    // GWL_STYLE.
    std::uint32_t style = 0;
    bool iconic = false;
    bool cloaked = false;
};

// A message that reached a form's own window procedure (behind any hook).
struct ReceivedMessage {
    Hwnd hwnd;
    std::uint32_t msg;
    Wparam wParam;
    Lparam lParam;
};

struct TrayRequest {
    std::uint32_t message;           // NIM_ADD, NIM_DELETE, ...
    std::vector<std::uint8_t> bytes; // exactly cbSize bytes, as the shell reads them
    NotifyIconDataA data;            // the whole struct as passed (zero for a Unicode request)
    bool accepted;
    bool wide = false;       // Shell_NotifyIconW
    NotifyIconDataW wdata{}; // the whole struct as passed (zero for an ANSI request)

    std::uint32_t cbSize() const { return wide ? wdata.cbSize : data.cbSize; }
};

struct TrayIcon {
    std::uint32_t uFlags;
    std::uint32_t uCallbackMessage;
    Hicon hIcon;
    std::string tip;        // up to the first NUL, in UTF-8
    std::u16string wideTip; // the same as the shell got it, for a Unicode request
};

struct PopupMenuCall {
    Hwnd owner;
    std::vector<std::string> items;
    int defaultItem;
};

struct MessageBoxCall {
    std::string prompt;
    std::uint32_t style;
    std::string title;
};

struct SetWindowPosCall {
    Hwnd hwnd;
    std::int32_t insertAfter;
    int x, y, cx, cy;
    std::uint32_t flags;
};

struct SetIconCall {
    Hwnd hwnd;
    std::uint32_t which; // ICON_BIG or ICON_SMALL
    Hicon icon;
    bool operator==(const SetIconCall&) const = default;
};

struct SendTimeoutCall {
    Hwnd hwnd;
    std::uint32_t msg;
    Wparam wParam;
    std::uint32_t flags;
    std::uint32_t timeoutMs;
};

// A ShowWindowAsync request still in the queue of the window's thread.
struct PendingShow {
    Hwnd hwnd;
    int cmdShow;
    std::uint32_t dueTick;
};

struct WinEventHook {
    std::uint32_t eventMin, eventMax;
    WinEventProc proc;
    std::uint32_t idProcess, idThread, flags;
};

// An event raised out of context, waiting in the hooking thread's queue.
struct QueuedWinEvent {
    Hhook hook;
    std::uint32_t event;
    Hwnd hwnd;
    std::int32_t idObject = 0; // OBJID_WINDOW
};

struct LoadImageCall {
    Hinstance instance;
    std::string name;
    unsigned type;
    int cx, cy;
    unsigned flags;
};

class SimWindowManager final : public WindowManager {
public:
    explicit SimWindowManager(SimDesktop& d) : d_(d) {}
    bool IsWindow(Hwnd hwnd) override;
    bool IsWindowVisible(Hwnd hwnd) override;
    bool ShowWindow(Hwnd hwnd, int cmdShow) override;
    bool ShowWindowAsync(Hwnd hwnd, int cmdShow) override;
    int GetWindowTextA(Hwnd hwnd, char* buffer, int maxCount) override;
    int GetWindowTextW(Hwnd hwnd, char16_t* buffer, int maxCount) override;
    Lresult SendMessageA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam) override;
    bool SendMessageTimeoutA(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam, std::uint32_t flags,
                             std::uint32_t timeoutMs, std::uintptr_t* result) override;
    std::uintptr_t GetClassLongPtrA(Hwnd hwnd, int index) override;
    int GetClassNameA(Hwnd hwnd, char* buffer, int maxCount) override;
    std::uint32_t GetWindowThreadProcessId(Hwnd hwnd, std::uint32_t* processId) override;
    bool SetWindowPos(Hwnd hwnd, std::int32_t insertAfter, int x, int y, int cx, int cy,
                      std::uint32_t flags) override;
    Hwnd GetWindow(Hwnd hwnd, std::uint32_t cmd) override;
    int GetSystemMetrics(int index) override;
    Hicon LoadImageA(Hinstance instance, const char* name, unsigned type, int cx, int cy,
                     unsigned flags) override;
    bool RegisterHotKey(Hwnd hwnd, int id, unsigned modifiers, unsigned vk) override;
    bool UnregisterHotKey(Hwnd hwnd, int id) override;
    Hwnd GetForegroundWindow() override;
    Hwnd GetShellWindow() override;
    Hwnd FindWindowA(const char* className, const char* windowName) override;
    std::uint32_t RegisterWindowMessageA(const char* name) override;
    std::uint32_t SetTimer(Hwnd hwnd, std::uint32_t id, std::uint32_t elapseMs) override;
    bool KillTimer(Hwnd hwnd, std::uint32_t id) override;
    Hhook SetWinEventHook(std::uint32_t eventMin, std::uint32_t eventMax, WinEventProc proc,
                          std::uint32_t idProcess, std::uint32_t idThread, std::uint32_t flags) override;
    bool UnhookWinEvent(Hhook hook) override;
    bool WatchKeys(KeyEvents* events, Hwnd tell, std::uint32_t tellMessage) override;
    WndProcValue SetWindowProc(Hwnd hwnd, WndProc proc) override;
    std::uintptr_t SetWindowLongPtrA(Hwnd hwnd, int index, std::uintptr_t value) override;
    Lresult CallWindowProcA(WndProcValue prevProc, Hwnd hwnd, std::uint32_t msg, Wparam wParam,
                            Lparam lParam) override;
    std::intptr_t GetWindowLongPtrW(Hwnd hwnd, int index) override;
    std::intptr_t SetWindowLongPtrW(Hwnd hwnd, int index, std::intptr_t value) override;
    bool GetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t* colorKey, std::uint8_t* alpha,
                                    std::uint32_t* flags) override;
    bool SetLayeredWindowAttributes(Hwnd hwnd, std::uint32_t colorKey, std::uint8_t alpha,
                                    std::uint32_t flags) override;
    Hwnd GetAncestor(Hwnd hwnd, std::uint32_t flags) override;
    bool EnumWindows(const std::function<bool(Hwnd)>& visit) override;
    bool EnumThreadWindows(std::uint32_t threadId, const std::function<bool(Hwnd)>& visit) override;
    bool SetForegroundWindow(Hwnd hwnd) override;
    bool IsWindowEnabled(Hwnd hwnd) override;
    bool IsIconic(Hwnd hwnd) override;
    bool IsCloaked(Hwnd hwnd) override;
    bool GetLastInputInfo(std::uint32_t* tick) override;
    bool IconReadable(Hicon icon) override;

private:
    SimDesktop& d_;
};

class SimShell final : public Shell {
public:
    explicit SimShell(SimDesktop& d) : d_(d) {}
    bool Shell_NotifyIconA(std::uint32_t message, const NotifyIconDataA& data) override;
    bool Shell_NotifyIconW(std::uint32_t message, const NotifyIconDataW& data) override;
    Hicon ProgramFileIcon(std::u16string_view path) override;

private:
    // What the shell does with a request it knows, alike for both forms: they differ only in how
    // the tip is read, and in whether the layout can ask for a version.
    bool Apply(std::uint32_t message, Hwnd hwnd, std::uint32_t id, std::uint32_t flags,
               std::uint32_t callback, Hicon icon, bool versionAllowed,
               const std::function<void(TrayIcon&)>& readTip);

    SimDesktop& d_;
};

class SimVersionInfo final : public VersionInfo {
public:
    explicit SimVersionInfo(SimDesktop& d) : d_(d) {}
    std::uint32_t GetFileVersionInfoSizeA(const char* fileName, std::uint32_t* handle) override;
    bool GetFileVersionInfoA(const char* fileName, std::uint32_t handle, std::uint32_t length,
                             void* data) override;
    bool VerQueryValueA(const void* block, const char* subBlock, const void** buffer,
                        std::uint32_t* length) override;
    std::string OwnFileVersion() override;

private:
    SimDesktop& d_;
};

class SimSystem final : public System {
public:
    explicit SimSystem(SimDesktop& d) : d_(d) {}
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t milliseconds) override;
    std::uint32_t GetCurrentThreadId() override;
    std::uint32_t GetCurrentProcessId() override;
    void Diagnose(std::string_view what) override;
    std::uint64_t GetSystemTimeAsFileTime() override;
    std::uint64_t FileTimeToLocalFileTime(std::uint64_t fileTime) override;
    std::uint32_t QueryProcessImageName(std::uint32_t processId, std::u16string& path) override;
    bool GetLongPathNameW(std::u16string& path) override;
    bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) override;
    int FindIgnoringCase(std::u16string_view source, std::u16string_view value) override;
    bool ProcessIdToSessionId(std::uint32_t processId, std::uint32_t* sessionId) override;
    std::uintptr_t OpenProcessToWatch(std::uint32_t processId) override;
    bool ProcessEnded(std::uintptr_t process) override;
    void CloseProcess(std::uintptr_t process) override;
    bool WTSRegisterSessionNotification(Hwnd hwnd, std::uint32_t flags) override;
    bool WTSUnRegisterSessionNotification(Hwnd hwnd) override;
    bool ProcessSnapshot(std::vector<ProcessEntry>& processes) override;

private:
    SimDesktop& d_;
};

// One audio session of the simulated endpoints.
struct SimAudioSession {
    std::uint64_t session = 0;
    std::uint32_t processId = 0;
    bool muted = false;
    bool refuses = false; // GetMute and SetMute fail, as a session of an ended stream can
    int setMuteCalls = 0;
};

class SimAudioSessions final : public AudioSessions {
public:
    explicit SimAudioSessions(SimDesktop& d) : d_(d) {}
    std::int32_t EnumSessions(std::vector<AudioSessionEntry>& sessions, std::uint32_t* endpoints) override;
    std::int32_t GetMute(std::uint64_t session, bool* muted) override;
    std::int32_t SetMute(std::uint64_t session, bool mute) override;
    std::int32_t RegisterSessionNotification(Hwnd hwnd, std::uint32_t message) override;
    void UnregisterSessionNotification() override;

private:
    SimDesktop& d_;
};

class SimSettingsStore final : public SettingsStore {
public:
    explicit SimSettingsStore(SimDesktop& d) : d_(d) {}
    SettingRead GetSetting(std::string_view app, std::string_view section, std::string_view key) override;
    bool SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;
    bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
    std::vector<std::string> GetSettingKeys(std::string_view app, std::string_view section) override;
    SettingRead GetMachineSetting(std::string_view app, std::string_view key) override;
    bool SaveMachineSetting(std::string_view app, std::string_view key, std::string_view value) override;
    bool machineWritable = false; // the user is an administrator
    ListSettingRead GetListSetting(std::string_view app, std::string_view section,
                                   std::string_view key) override;
    bool SaveListSetting(std::string_view app, std::string_view section, std::string_view key,
                         const std::vector<std::string>& strings) override;
    NumberSettingRead GetNumberSetting(std::string_view app, std::string_view section,
                                       std::string_view key) override;
    bool SaveNumberSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::uint32_t value) override;

    using Address = std::tuple<std::string, std::string, std::string>;
    std::map<Address, std::string> values;
    std::set<Address> wrongType; // values of a type other than text: read as Unreadable
    std::map<std::pair<std::string, std::string>, std::string> machineValues;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;                                        // successful writes
    std::vector<std::pair<Address, std::string>> writeLog; // every successful write, in order

    std::optional<std::string> Get(const std::string& app, const std::string& section,
                                   const std::string& key) const;
    // Values of several strings and numbers, beside the text values; a value of one kind read
    // as another is Unreadable, as the registry's type check makes it.
    std::map<Address, std::vector<std::string>> lists;
    std::map<Address, std::uint32_t> numbers;

private:
    [[maybe_unused]] SimDesktop& d_;
};

// A form built by the simulated forms runtime.
class SimForm final : public Form {
public:
    SimForm(SimDesktop& d, const ui::FormLayout& layout, FormEvents& events);
    ~SimForm() override;

    void Load() override;
    Hwnd hWnd() const override { return destroyed_ ? 0 : hwnd_; }
    bool Destroyed() const override { return destroyed_; }
    bool Visible() const override;
    void Show() override;
    void Hide() override;
    ModalResult ShowModal() override;
    void EndModal() override;
    std::string GetText(std::string_view control) const override;
    void SetText(std::string_view control, std::string_view text) override;
    void SetUnicodeText(std::string_view control, std::u16string_view text) override;
    std::u16string GetUnicodeText(std::string_view control) const override;
    bool GetSecretText(std::string_view control, std::string& out) const override;
    void WipeText(std::string_view control) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    bool Enabled(std::string_view control) const override;
    void TakeFocus(std::string_view control) override;
    // The control that has the keyboard within the form: where the program put it, or what the
    // user last typed into or clicked (a click on a button leaves the focus on it).
    const std::string& Focused() const { return focus_; }
    Hicon FormIcon() const override;
    bool AppendSystemMenu(std::uint32_t id, std::string_view text) override;
    std::uint16_t GetHotKey(std::string_view control) const override;
    void SetHotKey(std::string_view control, std::uint16_t value) override;
    void SetHotKeyRules(std::string_view control, std::uint16_t invalid, std::uint16_t modifiers) override;
    void GuardText(std::string_view control, bool guarded) override;
    bool SetTimer(std::uint32_t id, std::uint32_t elapseMs) override;
    void KillTimer(std::uint32_t id) override;
    bool Guarded(std::string_view control) const { return guarded_.count(std::string(control)) != 0; }
    int refusedChanges = 0; // user changes a guarded box took back
    void ClearList(std::string_view control) override;
    int AddListItem(std::string_view control, std::u16string_view text, Hicon icon) override;
    void RemoveListItem(std::string_view control, int index) override;
    int ListCount(std::string_view control) const override;
    int SelectedListItem(std::string_view control) const override;
    void SelectListItem(std::string_view control, int index) override;
    bool Checked(std::string_view control) const override;
    void SetChecked(std::string_view control, bool checked) override;
    // The entries of a list as it shows them (UTF-8), and their icons.
    std::vector<std::string> ListItems(std::string_view control) const;
    std::vector<Hicon> ListIcons(std::string_view control) const;
    // What the user does in a list or with a check box.
    void UserSelect(std::string_view control, int index);
    void UserDoubleClick(std::string_view control, int index);
    void UserCheck(std::string_view control, bool checked);

    // What a user does.
    void Type(std::string_view control, std::string_view text); // replaces the text, one change per character
    void UserSetText(std::string_view control, std::string_view text); // one change (paste, delete all)
    void ClickButton(std::string_view control);
    // Types into whatever has the focus: the text box there gets the text added, one change per
    // character; on a button or nothing the keys do nothing.
    void TypeKeys(std::string_view text);
    // As the dialog manager does: presses the button with the focus, else the default button;
    // without one, Enter goes to the box with the focus.
    void PressEnter();
    void PressEscape(); // presses the cancel button
    void CloseByUser(); // close box / Alt+F4
    // Presses keys in a hotkey control (HOTKEYF_ flags in the high byte), which applies its
    // rules as the real one does.
    void PressKeysIn(std::string_view control, std::uint16_t value);
    // Chooses an entry of the system menu: WM_SYSCOMMAND through the window's procedure.
    // False when the menu has no such entry.
    bool ChooseSystemMenu(std::string_view text);

    std::vector<std::pair<std::uint32_t, std::string>> systemMenu; // entries the program added
    const ui::FormLayout& layout() const { return layout_; }
    bool inModalLoop() const { return modalDepth_ > 0; }
    int showModalCalls = 0;
    int wipes = 0;       // WipeText calls
    int buildSerial = 0; // which build of its layout this form is (1 for the first)
    bool failSecretRead = false;
    std::vector<ReceivedMessage> received; // messages that reached the form's own procedure
    std::int32_t procResult = 0x5EED;      // what the form's own procedure answers

private:
    friend class SimDesktop;
    struct Control {
        std::string text;
        bool enabled;
        bool visible;
        std::uint16_t hotKey = 0;
        std::uint16_t invalidCombinations = 0;
        std::uint16_t replacementModifiers = 0;
        std::vector<std::pair<std::string, Hicon>> items;
        int selected = -1;
        bool checked = false;
    };
    Control& Ctl(std::string_view name);
    const Control& Ctl(std::string_view name) const;

    SimDesktop& d_;
    const ui::FormLayout& layout_;
    FormEvents& events_;
    Hwnd hwnd_;
    bool destroyed_ = false;
    int modalDepth_ = 0;
    bool modalEnded_ = false;
    std::map<std::string, Control, std::less<>> controls_;
    std::set<std::string> guarded_;
    std::string focus_;
};

class SimFormsRuntime final : public FormsRuntime {
public:
    explicit SimFormsRuntime(SimDesktop& d) : d_(d) {}
    std::unique_ptr<Form> BuildForm(const ui::FormLayout& layout, FormEvents& events) override;
    int MsgBox(std::string_view prompt, std::uint32_t style) override;
    int PopupMenu(Hwnd owner, std::span<const std::string_view> items, int defaultItem) override;
    Hinstance AppInstance() const override;
    SettingsStore& Settings() override;
    void End() override;
    bool ChooseProgramFile(Hwnd owner, std::u16string& path) override;
    void CancelProgramFile() override;

private:
    SimDesktop& d_;
};

class SimDesktop {
public:
    SimDesktop();
    ~SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    Platform platform();

    // Windows of other programs.
    SimWindow& AddWindow(std::string title, std::string className = "SimWindow");
    SimWindow* Find(Hwnd hwnd);
    SimWindow& Get(Hwnd hwnd); // throws when there is no such window
    void DestroyWindow(Hwnd hwnd);
    // The window's program changes its title (EVENT_OBJECT_NAMECHANGE).
    void SetTitle(Hwnd hwnd, std::string title);
    // What the program asked of the window manager about windows: each window's visibility
    // queries (IsWindowVisible, or its style), and the walks of every top-level window and of one thread's
    // windows.
    std::map<Hwnd, int> visibilityQueries;
    int topLevelWalks = 0;
    int threadWalks = 0;
    Hwnd foreground = 0;
    // Top-level windows from the top down, as GW_HWNDNEXT walks them: a new window comes on
    // top, and so does one that is brought to the foreground.
    std::vector<Hwnd> zOrder;
    void BringToTop(Hwnd hwnd);
    // Every SetForegroundWindow, in order.
    std::vector<Hwnd> foregroundRequests;
    Hwnd shellWindow = 0;
    Hwnd trayWindow = 0;

    // Delivers a message to a window through its current procedure (hook included), as the
    // window manager does; returns the procedure's answer.
    Lresult Dispatch(Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam);
    // Each callback an exception left, by name, as the Win32 layer's guard tells it to the
    // diagnostics: the window procedures, the WinEvent procedures, the keyboard hook and the
    // EnumWindows visits all run under the same guard (platform/CallbackGuard.h) as there.
    std::vector<std::string> callbackFailures;
    auto Teller() {
        return [this](const char* callback) { callbackFailures.emplace_back(callback); };
    }
    // What the user does at the keyboard: the combination's keys go down and up, through the
    // keyboard hook, and WM_HOTKEY reaches the window that registered it, as the window manager
    // does; false when no window holds it.
    bool PressHotKey(unsigned modifiers, unsigned vk);
    // The combination held down: WM_HOTKEY for the press and, the key repeating, once more for
    // each of repeats, unless it was registered with MOD_NOREPEAT (and this desktop honours
    // that), or the keyboard hook held the repeat back; then every key is released. False when
    // no window holds it.
    bool HoldHotKey(unsigned modifiers, unsigned vk, int repeats);
    bool ignoresNoRepeat = false;
    // A repeat that is no hotkey is typed into the window in front, as Wine does with a key
    // registered with MOD_NOREPEAT: characters typed into each window.
    std::map<Hwnd, int> charsTyped;
    // One key event through the keyboard hook (WatchKeys), at the tick count; false when the
    // hook held it back. What the hook's thread would post is delivered at once.
    bool KeyEvent(unsigned vk, bool down);
    KeyEvents* keyEvents = nullptr;
    Hwnd keyTell = 0;
    std::uint32_t keyTellMessage = 0;
    bool refuseKeyWatch = false;
    std::set<std::pair<Hwnd, int>> noRepeatHotKeys;
    // What the shell sends for the mouse over an icon: its callback message with wParam = uID
    // and lParam = the mouse message. A double click brings down, up, double click, up in turn.
    // False when there is no such icon (for the double click: when there was none at first).
    bool SendTrayMouse(Hwnd owner, std::uint32_t id, std::uint32_t mouseMessage);
    bool DoubleClickTrayIcon(Hwnd owner, std::uint32_t id);
    // What a restarted shell broadcasts to every top-level window: the registered message
    // "TaskbarCreated".
    void BroadcastTaskbarCreated();
    // Every visibility change of a window comes through here.
    void ApplyVisibility(SimWindow& w, bool visible);
    // The window's own program shows it (a reminder, its own tray icon clicked): nothing of
    // Velmora's asks for it.
    void ShowOnItsOwn(Hwnd hwnd);
    // A hung thread wakes up and handles the requests that waited in its queue.
    void Unhang(Hwnd hwnd);
    std::deque<PendingShow> pendingShows;
    std::vector<SendTimeoutCall> sendTimeoutCalls;

    // Timers: (window, id) -> interval. FireTimer delivers one WM_TIMER as the message loop
    // would; false when no such timer runs.
    std::map<std::pair<Hwnd, std::uint32_t>, std::uint32_t> timers;
    bool refuseTimers = false;
    bool FireTimer(Hwnd hwnd, std::uint32_t id);
    // The wall clock (GetSystemTimeAsFileTime): 100 ns units since 1601, UTC. The sim's local
    // time is UTC.
    std::uint64_t fileTime = 134100000000000000ull;
    // Time passes: the tick count and the wall clock alike.
    void Advance(std::uint32_t milliseconds) {
        tick += milliseconds;
        fileTime += std::uint64_t{milliseconds} * 10000;
    }
    // The user brings a window to the front: the form that had it and the one that gets it are
    // told, as WM_ACTIVATE tells them.
    void Activate(Hwnd hwnd);

    // WinEvent hooks. A window that becomes visible raises EVENT_OBJECT_SHOW; out of context it
    // waits in winEvents until DeliverWinEvents, as it waits in the hooking thread's queue.
    // With winEventsDelivered false the hook is accepted but nothing ever arrives.
    std::map<Hhook, WinEventHook> winEventHooks;
    std::deque<QueuedWinEvent> winEvents;
    bool refuseWinEventHooks = false;
    bool winEventsDelivered = true;
    void DeliverWinEvents();

    // What Windows does at log-off: WM_QUERYENDSESSION to every form's window, then, when all
    // agreed, WM_ENDSESSION with TRUE. Returns whether every window agreed.
    bool EndSession();

    // Forms.
    std::vector<SimForm*> LiveForms() const;
    SimForm* FindForm(std::string_view layoutName) const; // the live form of that layout, if any
    int formsBuilt(std::string_view layoutName) const;

    // Scripted modal waits: each ShowModal takes the next script; it runs while the dialog
    // is up and typically types, clicks or closes. With no script left the dialog is hidden
    // at once, untouched. A script that leaves the dialog up counts in modalLeftOpen.
    std::deque<std::function<void(SimForm&)>> modalScripts;
    int modalLeftOpen = 0;
    // Scripted message boxes: each MsgBox takes the next script, run while the box is up.
    std::deque<std::function<void()>> msgBoxScripts;
    std::vector<MessageBoxCall> messageBoxes;
    // Scripted shortcut menus: each PopupMenu takes the next script, run while the menu is up,
    // which answers the item chosen (-1: none). With no script left nothing is chosen.
    std::deque<std::function<int()>> menuScripts;
    std::vector<PopupMenuCall> popupMenus;
    // Scripted open-file dialogs: each takes the next script, which answers the path chosen
    // (UTF-8) or nothing for Cancel. With no script left the dialog is cancelled.
    std::deque<std::function<std::optional<std::string>()>> fileDialogScripts;
    int fileDialogs = 0;
    bool fileDialogUp = false;
    bool fileDialogCancelled = false; // CancelProgramFile while it was up: it answers Cancel
    bool ended = false;
    int endCalls = 0;

    // Notification area.
    std::vector<TrayRequest> trayRequests;
    std::map<std::pair<Hwnd, std::uint32_t>, TrayIcon> trayIcons;
    bool shellRefusesAdds = false;
    bool shellRefusesVersion = false; // NIM_SETVERSION fails, as on a shell older than 5
    void RestartShell();              // the shell forgets every icon
    const TrayIcon* Icon(Hwnd hwnd, std::uint32_t id) const;

    // shell32's version information: major version, or none at all.
    std::optional<int> shell32Major = 6;
    int versionSizeQueries = 0;
    int versionReads = 0;

    // Hotkeys: (window, id) -> (modifiers, vk).
    std::map<std::pair<Hwnd, int>, std::pair<unsigned, unsigned>> hotkeys;
    std::set<std::pair<unsigned, unsigned>> hotkeysHeldElsewhere;
    // Another program lets go of a combination: it is free from now on.
    void ReleaseHeldHotKey(unsigned modifiers, unsigned vk) { hotkeysHeldElsewhere.erase({modifiers, vk}); }
    std::vector<std::string> callLog; // "RegisterHotKey", "SetWindowProc", ... in order

    // Window procedures: SetWindowProc on the main window.
    bool refuseSetWindowProc = false;

    // Icon resources of the program: (name, cx) -> handle. "ABC" at 16/20/24/32/48/64/128 exists.
    std::map<std::pair<std::string, int>, Hicon> iconResources;
    std::vector<LoadImageCall> loadImageCalls;
    std::vector<SetIconCall> setIconCalls; // every WM_SETICON to any window, in order
    std::map<int, int> metrics;            // GetSystemMetrics answers
    std::vector<SetWindowPosCall> setWindowPosCalls;
    std::vector<std::pair<Hwnd, std::uint32_t>> getWindowCalls;
    int messagesSentToHungWindows = 0; // a plain SendMessage to a hung window would block forever
    std::uint32_t lastSendTimeout = 0;

    Hinstance instance = 0x00400000;
    Hicon formIcon = 0x0000F001; // icon group 1 of the program
    std::uint32_t processId = 1;
    std::uint32_t threadId = 2;
    std::uint32_t tick = 1000;
    // What the program said through System::Diagnose, in order.
    std::vector<std::string> diagnostics;

    // Processes: the image path of each (UTF-8), or the error its query fails with. A process
    // named nowhere has gone (ERROR_INVALID_PARAMETER, as OpenProcess says).
    std::map<std::uint32_t, std::string> processImages;
    // What Velmora's own version resource says.
    std::string ownFileVersion = "1.0.0.0";
    // Icons this process cannot read, as Wine keeps another process's.
    std::set<Hicon> unreadableIcons;
    // The picture each program file holds (by its full path), for ExtractIconExW.
    std::map<std::string, Hicon> programFileIcons;
    std::map<std::uint32_t, std::uint32_t> processImageErrors;
    // A process runs while it has an image; the handles opened on processes, and the session
    // of each process not in this one.
    std::map<std::uintptr_t, std::uint32_t> processHandles;
    std::map<std::uint32_t, std::uint32_t> processSessions;
    std::uintptr_t nextProcessHandle = 0x9000;
    int imageQueries = 0;
    // What GetLongPathNameW makes of a path that holds 8.3 names (UTF-8); any other path fails.
    std::map<std::string, std::string> longPaths;
    // The owner's last input, as GetLastInputInfo reports it.
    std::uint32_t lastInputTick = 1000;
    bool failLastInput = false;
    // Sessions: this one's id, how many registrations Terminal Services refuses before it is
    // ready, and the windows registered.
    std::uint32_t sessionId = 1;
    int sessionRegistrationFailures = 0;
    std::set<Hwnd> sessionWindows;
    int sessionRegistrations = 0;
    // What Terminal Services sends: WM_WTSSESSION_CHANGE to every registered window.
    void SessionChange(std::uint32_t code, std::uint32_t session);
    // The window's program minimizes it (EVENT_SYSTEM_MINIMIZESTART), or the shell uncloaks it.
    void Minimize(Hwnd hwnd);
    void Uncloak(Hwnd hwnd);
    // An event about something other than the window itself (its caret, a child object).
    void RaiseObjectEvent(Hwnd hwnd, std::uint32_t event, std::int32_t idObject);

    // Audio: the sessions of every endpoint, how many endpoints there are, what the enumeration
    // and the notification's registration answer, and where a new session is told of.
    std::vector<SimAudioSession> audioSessions;
    std::uint32_t audioEndpoints = 1;
    std::int32_t audioEnumResult = 0;
    std::int32_t audioNotifyResult = 0;
    Hwnd audioNotifyWindow = 0;
    std::uint32_t audioNotifyMessage = 0;
    int audioEnumerations = 0;
    SimAudioSession* AudioSession(std::uint64_t session);
    // A program opens a session: with notification registered, the message is delivered as if
    // posted. Answers the new session.
    SimAudioSession& StartAudioSession(std::uint32_t owner, bool muted = false);
    // Processes as a snapshot lists them: id -> the id of the process that started it.
    std::map<std::uint32_t, std::uint32_t> processParents;
    bool snapshotFails = false;

    SimWindowManager wm;
    SimShell shell;
    SimVersionInfo version;
    SimSystem system;
    SimSettingsStore settings;
    SimFormsRuntime forms;
    SimAudioSessions audio;

private:
    friend class SimForm;
    friend class SimWindowManager;
    friend class SimSystem;
    void RunPendingShows();
    void RaiseWinEvent(const SimWindow& w, std::uint32_t event, std::int32_t idObject = 0);
    Hwnd NewHandle();
    WndProcValue RegisterProc(WndProc proc);
    Lresult CallProc(WndProcValue proc, Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam);
    Lresult CallProcUnguarded(WndProcValue proc, Hwnd hwnd, std::uint32_t msg, Wparam wParam, Lparam lParam);

    // Handles with the top bit of their 32 significant ones set, as Windows hands out too: a
    // 64-bit build (and so the host) holds them sign-extended, and whatever keeps a handle as
    // text or in 32 bits must bring back the same window.
    Hwnd nextHandle_ = HwndFromSignificant(0x80010010);
    std::map<Hwnd, std::unique_ptr<SimWindow>> windows_;
    std::map<Hwnd, SimForm*> forms_; // window -> live form
    std::map<std::string, int, std::less<>> formBuilds_;
    std::map<WndProcValue, WndProc> procs_;
    WndProcValue nextProc_ = 0x7000;
    std::map<std::string, std::uint32_t> registeredMessages_;
    Hhook nextHook_ = 0xE000;
};

} // namespace velmora::sim
