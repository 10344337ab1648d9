// A program that plays a tone through the audio session API, for the end-to-end test of the
// mute a lock brings: one window "Velmora Audio Target", a shared-mode stream on the default
// render endpoint, kept fed from a timer. What its own session says of its mute is kept where
// the test reads it, HKCU\Software\VelmoraTest AudioTarget:
//
//   "sound" / "muted"    the stream plays, and ISimpleAudioVolume::GetMute says so
//   "no stream XXXXXXXX" the step that failed and its HRESULT
#include <windows.h>

#include <audioclient.h>
#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr UINT_PTR FeedTimer = 1;
IAudioClient* g_client = nullptr;
IAudioRenderClient* g_render = nullptr;
ISimpleAudioVolume* g_volume = nullptr;
WAVEFORMATEX* g_format = nullptr;
UINT32 g_frames = 0;
double g_phase = 0;
std::wstring g_reported;

void Report(const std::wstring& state) {
    if (state == g_reported) {
        return;
    }
    g_reported = state;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VelmoraTest", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, L"AudioTarget", 0, REG_SZ, reinterpret_cast<const BYTE*>(state.c_str()),
                       static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

bool Failed(HRESULT hr, const char* step) {
    if (SUCCEEDED(hr)) {
        return false;
    }
    char text[96];
    std::snprintf(text, sizeof text, "no stream %s %08lX", step, static_cast<unsigned long>(hr));
    Report(std::wstring(text, text + std::char_traits<char>::length(text)));
    return true;
}

bool OpenStream() {
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    if (Failed(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices)),
               "CoCreateInstance") ||
        Failed(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device), "GetDefaultAudioEndpoint") ||
        Failed(device->Activate(__uuidof(IAudioClient), CLSCTX_INPROC_SERVER, nullptr,
                                reinterpret_cast<void**>(&g_client)),
               "Activate") ||
        Failed(g_client->GetMixFormat(&g_format), "GetMixFormat") ||
        // Half a second of buffer, fed every 50 ms.
        Failed(g_client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, 5000000, 0, g_format, nullptr),
               "Initialize") ||
        Failed(g_client->GetBufferSize(&g_frames), "GetBufferSize") ||
        Failed(g_client->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&g_render)),
               "GetService(IAudioRenderClient)") ||
        Failed(g_client->GetService(__uuidof(ISimpleAudioVolume), reinterpret_cast<void**>(&g_volume)),
               "GetService(ISimpleAudioVolume)") ||
        Failed(g_client->Start(), "Start")) {
        return false;
    }
    return true;
}

// A quiet 440 Hz tone in whatever the mix format is: float or 16-bit samples, every channel.
void Feed() {
    UINT32 padding = 0;
    if (FAILED(g_client->GetCurrentPadding(&padding))) {
        return;
    }
    const UINT32 frames = g_frames - padding;
    BYTE* data = nullptr;
    if (frames == 0 || FAILED(g_render->GetBuffer(frames, &data))) {
        return;
    }
    const bool isFloat = g_format->wBitsPerSample == 32;
    for (UINT32 i = 0; i < frames; ++i) {
        const double sample = 0.1 * std::sin(g_phase);
        g_phase += 2 * 3.14159265358979 * 440 / g_format->nSamplesPerSec;
        for (WORD c = 0; c < g_format->nChannels; ++c) {
            const std::size_t at = (std::size_t{i} * g_format->nChannels + c);
            if (isFloat) {
                reinterpret_cast<float*>(data)[at] = static_cast<float>(sample);
            } else {
                reinterpret_cast<short*>(data)[at] = static_cast<short>(sample * 32767);
            }
        }
    }
    g_render->ReleaseBuffer(frames, 0);
    BOOL muted = FALSE;
    if (SUCCEEDED(g_volume->GetMute(&muted))) {
        Report(muted ? L"muted" : L"sound");
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == FeedTimer) {
        Feed();
        return 0;
    }
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VelmoraAudioTarget";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"Velmora Audio Target", WS_OVERLAPPEDWINDOW, 100, 100,
                                  320, 160, nullptr, nullptr, instance, nullptr);
    if (OpenStream()) {
        Feed();
        SetTimer(window, FeedTimer, 50, nullptr);
    }
    ShowWindow(window, SW_SHOW);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
