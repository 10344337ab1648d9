#include "platform/win32/Win32AudioSessions.h"

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <utility>

#include "platform/win32/HandleCast.h"
#include "platform/win32/WideDecimal.h"

namespace velmora::win32 {

namespace {

// Holds one reference to a COM object and gives it back.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : p_(other.p_) {
        if (p_ != nullptr) {
            p_->AddRef();
        }
    }
    ComPtr& operator=(ComPtr other) {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (T* old = std::exchange(p_, nullptr)) {
            old->Release();
        }
    }

private:
    T* p_ = nullptr;
};

// Windows calls OnSessionCreated on a thread of its own: all this does is post a message to
// the main window, where the program looks at the sessions on its own thread. A COM interface
// has no virtual destructor by design: the object ends itself in Release, never through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class SessionNotification final : public IAudioSessionNotification {
public:
    SessionNotification(HWND hwnd, UINT message) : hwnd_(hwnd), message_(message) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, __uuidof(IUnknown)) || IsEqualIID(riid, __uuidof(IAudioSessionNotification))) {
            AddRef();
            *object = static_cast<IAudioSessionNotification*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE OnSessionCreated(IAudioSessionControl*) override {
        ::PostMessageW(hwnd_, message_, 0, 0);
        return S_OK;
    }

private:
    ~SessionNotification() = default;
    LONG refs_ = 1;
    HWND hwnd_;
    UINT message_;
};
#pragma GCC diagnostic pop

} // namespace

struct Win32AudioSessions::State {
    bool comTried = false;
    bool comStarted = false;
    HRESULT comResult = S_OK;
    ComPtr<IMMDeviceEnumerator> enumerator;
    // Each session by the name Windows gives its instance, and its volume control.
    std::map<std::wstring, std::uint64_t> ids;
    struct Volume {
        ComPtr<ISimpleAudioVolume> control;
        HRESULT result = S_OK; // of the QueryInterface that asked for it
    };
    std::map<std::uint64_t, Volume> volumes;
    std::uint64_t next = 1;
    std::vector<std::pair<ComPtr<IAudioSessionManager2>, ComPtr<IAudioSessionNotification>>> registered;
    // Keeps the process's multi-threaded apartment alive without a thread of the program's own:
    // without one, Windows sends no session notification.
    void* mtaCookie = nullptr;

    HRESULT Enumerator() {
        if (!comTried) {
            comTried = true;
            const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // S_FALSE: started already on this thread; RPC_E_CHANGED_MODE: started otherwise, and
            // COM works all the same.
            comStarted = SUCCEEDED(hr);
            if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
                comResult = hr;
            } else {
                comResult = ::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                               __uuidof(IMMDeviceEnumerator), enumerator.put_void());
            }
        }
        return comResult;
    }

    // The session managers of every active render endpoint.
    HRESULT Managers(std::vector<ComPtr<IAudioSessionManager2>>& managers, std::uint32_t* endpoints) {
        *endpoints = 0;
        if (const HRESULT hr = Enumerator(); FAILED(hr)) {
            return hr;
        }
        ComPtr<IMMDeviceCollection> devices;
        if (const HRESULT hr = enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, devices.put());
            FAILED(hr)) {
            return hr;
        }
        UINT count = 0;
        if (const HRESULT hr = devices->GetCount(&count); FAILED(hr)) {
            return hr;
        }
        *endpoints = count;
        HRESULT first = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ComPtr<IMMDevice> device;
            ComPtr<IAudioSessionManager2> manager;
            HRESULT hr = devices->Item(i, device.put());
            if (SUCCEEDED(hr)) {
                hr = device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_INPROC_SERVER, nullptr,
                                      manager.put_void());
            }
            if (SUCCEEDED(hr)) {
                managers.push_back(manager);
            } else if (SUCCEEDED(first)) {
                first = hr;
            }
        }
        return first;
    }
};

Win32AudioSessions::Win32AudioSessions() : state_(std::make_unique<State>()) {}

Win32AudioSessions::~Win32AudioSessions() {
    UnregisterSessionNotification();
    state_->volumes.clear();
    state_->enumerator.reset();
    if (state_->comStarted) {
        ::CoUninitialize();
    }
}

std::int32_t Win32AudioSessions::EnumSessions(std::vector<AudioSessionEntry>& sessions,
                                              std::uint32_t* endpoints) {
    std::vector<ComPtr<IAudioSessionManager2>> managers;
    HRESULT first = state_->Managers(managers, endpoints);
    const auto fail = [&first](HRESULT hr) {
        if (SUCCEEDED(first)) {
            first = hr;
        }
    };
    for (const auto& manager : managers) {
        ComPtr<IAudioSessionEnumerator> list;
        HRESULT hr = manager->GetSessionEnumerator(list.put());
        int count = 0;
        if (SUCCEEDED(hr)) {
            hr = list->GetCount(&count);
        }
        if (FAILED(hr)) {
            fail(hr);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            ComPtr<IAudioSessionControl> control;
            ComPtr<IAudioSessionControl2> control2;
            ComPtr<ISimpleAudioVolume> volume;
            hr = list->GetSession(i, control.put());
            if (SUCCEEDED(hr)) {
                hr = control->QueryInterface(__uuidof(IAudioSessionControl2), control2.put_void());
            }
            DWORD processId = 0;
            if (SUCCEEDED(hr)) {
                // AUDCLNT_S_NO_SINGLE_PROCESS, a success, for a session that several processes
                // share: the id is one of them.
                hr = control2->GetProcessId(&processId);
            }
            if (FAILED(hr)) {
                fail(hr);
                continue;
            }
            // The instance's name keeps the session's id the same from one look to the next;
            // without one, the control object itself names it.
            std::wstring name;
            LPWSTR instance = nullptr;
            if (SUCCEEDED(control2->GetSessionInstanceIdentifier(&instance)) && instance != nullptr) {
                name = instance;
            } else {
                name = L"@";
                AppendDecimal(name, reinterpret_cast<std::uintptr_t>(control.get()));
            }
            ::CoTaskMemFree(instance);
            auto [it, added] = state_->ids.emplace(name, 0);
            if (added) {
                it->second = state_->next++;
            }
            // A session without its volume control is still reported: its mute then answers
            // why, and the program says so.
            const HRESULT volumeResult =
                control->QueryInterface(__uuidof(ISimpleAudioVolume), volume.put_void());
            state_->volumes[it->second] = {volume, volumeResult};
            sessions.push_back({it->second, static_cast<std::uint32_t>(processId)});
        }
    }
    return first;
}

std::int32_t Win32AudioSessions::GetMute(std::uint64_t session, bool* muted) {
    const auto it = state_->volumes.find(session);
    if (it == state_->volumes.end()) {
        return E_INVALIDARG;
    }
    if (!it->second.control) {
        return it->second.result;
    }
    BOOL value = FALSE;
    const HRESULT hr = it->second.control->GetMute(&value);
    *muted = value != FALSE;
    return hr;
}

std::int32_t Win32AudioSessions::SetMute(std::uint64_t session, bool mute) {
    const auto it = state_->volumes.find(session);
    if (it == state_->volumes.end()) {
        return E_INVALIDARG;
    }
    if (!it->second.control) {
        return it->second.result;
    }
    return it->second.control->SetMute(mute ? TRUE : FALSE, nullptr);
}

std::int32_t Win32AudioSessions::RegisterSessionNotification(Hwnd hwnd, std::uint32_t message) {
    using IncrementMta = HRESULT(WINAPI*)(void**);
    // Windows 8 and later; on an older Windows a locked program's new sessions are looked for.
    const auto increment = reinterpret_cast<IncrementMta>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ole32.dll"), "CoIncrementMTAUsage")));
    if (increment == nullptr) {
        return E_NOTIMPL;
    }
    if (state_->mtaCookie == nullptr) {
        if (const HRESULT hr = increment(&state_->mtaCookie); FAILED(hr)) {
            return hr;
        }
    }
    std::vector<ComPtr<IAudioSessionManager2>> managers;
    std::uint32_t endpoints = 0;
    HRESULT first = state_->Managers(managers, &endpoints);
    for (const auto& manager : managers) {
        ComPtr<IAudioSessionNotification> notification;
        *notification.put() = new SessionNotification(ToHwnd(hwnd), message);
        const HRESULT hr = manager->RegisterSessionNotification(notification.get());
        if (SUCCEEDED(hr)) {
            state_->registered.emplace_back(manager, notification);
        } else if (SUCCEEDED(first)) {
            first = hr;
        }
    }
    if (SUCCEEDED(first) && state_->registered.empty()) {
        // No endpoint to listen to: nothing would ever come.
        first = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    return first;
}

void Win32AudioSessions::UnregisterSessionNotification() {
    for (auto& [manager, notification] : state_->registered) {
        manager->UnregisterSessionNotification(notification.get());
    }
    state_->registered.clear();
}

} // namespace velmora::win32
