#include <windows.h>

#include <commctrl.h>

#include "app/CommandLine.h"
#include "app/InitialPassword.h"
#include "app/Program.h"
#include "app/SingleInstance.h"
#include "platform/win32/RegistrySettingsStore.h"
#include "platform/win32/Win32AudioSessions.h"
#include "platform/win32/Win32FormsRuntime.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32VersionInfo.h"
#include "platform/win32/Win32WindowManager.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using Kind = velmora::app::Invocation::Kind;
    const velmora::app::Invocation invocation = velmora::app::ReadCommandLine();
    switch (invocation.kind) {
    case Kind::InitialPassword:
        // The installer's errand: no window, no hotkey, and nothing a running Velmora would notice.
        return velmora::app::StoreInitialPasswordFromInput();
    case Kind::Usage:
    case Kind::BadUsage:
        return velmora::app::ShowUsage(invocation);
    // A command is the running copy's to carry out; this process only carries it there.
    case Kind::Send:
        return velmora::app::SendToRunningCopy(invocation.command);
    case Kind::StartLocked:
        return velmora::app::StartLocked(invocation);
    case Kind::Start:
    case Kind::Tray:
        break;
    }

    // Before anything reads the record or the password: a second Velmora changes nothing.
    velmora::app::SingleInstance single;
    if (!single.Acquire()) {
        velmora::app::HandOverToRunningCopy();
        return 0;
    }

    // Registers the common controls' window classes; with the manifest's dependency this is
    // also what binds the process to version 6 and its visual style.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    try {
        velmora::win32::Win32WindowManager wm;
        velmora::win32::Win32Shell shell;
        velmora::win32::Win32VersionInfo version;
        velmora::win32::Win32System system;
        velmora::win32::RegistrySettingsStore settings;
        velmora::win32::Win32FormsRuntime forms(instance, settings);
        velmora::win32::Win32AudioSessions audio;
        const velmora::Platform platform{wm, shell, version, system, forms, audio};

        velmora::Program program(platform);
        program.Start(invocation.kind == Kind::Tray);
        if (forms.MainWindow() == nullptr) {
            return 1;
        }
        return forms.RunMessageLoop();
    } catch (...) {
        return 1;
    }
}
