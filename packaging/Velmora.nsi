; Velmora's installer. Built by packaging/build-package.sh:
;   makensis -DVERSION=1.0.0.0 -DSTAGE=<dir> -DOUTFILE=<setup.exe> [-DEXE64] [-DEXE32] [-DICON=<file.ico>]
;            packaging/Velmora.nsi
; STAGE holds README.txt and LICENSE.txt exactly as they are to be installed, and the builds of
; Velmora.exe that EXE64 and EXE32 name: Velmora.exe (x86-64) and Velmora-32bit.exe (i686).
; One installer for both: on 64-bit Windows it installs the x86-64 Velmora.exe into the 64-bit
; Program Files, elsewhere the 32-bit one into Program Files; each as Velmora.exe.
; -DAMD64 builds the same installer as a 64-bit program (NSIS's amd64-unicode stub), for 64-bit
; Windows only: it runs where no 32-bit program can, and does everything as the 32-bit one does.
;
; Command line of the installer:
;   /S               silent; then /PASSWORD=ddd is required
;   /PASSWORD=ddd    the installation's initial password, exactly three decimal digits
;   /AUTOSTART       select "Start Velmora when I sign in" (off otherwise, unless an earlier
;                    installation started at sign-in)
;   /NOAUTOSTART     unselect it, also over an earlier installation that started at sign-in
;   /D=path          the installation folder (NSIS's own; must come last)
; Command line of the uninstaller:
;   /S               silent
;   /REMOVEUSERDATA  also remove the uninstalling user's own lock password (HKCU\Software\Velmora)
;
; Exit codes: 0 done; 2 a silent install without a valid /PASSWORD; 3 Velmora was running and
; nothing was changed (silent, or the user chose Cancel when asked to close it); 4 the initial
; password could not be stored.

!ifndef VERSION | STAGE | OUTFILE
  !error "define VERSION, STAGE and OUTFILE on makensis's command line"
!endif

Unicode true
!ifdef AMD64
  Target amd64-unicode
!endif
; A solid LZMA stream and no file times in the data: the same input gives the same setup.exe.
SetCompressor /SOLID /FINAL lzma
SetDateSave off
ManifestDPIAware true
; Program Files and HKLM need an administrator; asking up front beats failing half-way.
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include nsDialogs.nsh
!include x64.nsh

!ifndef EXE64
  !ifndef EXE32
    !error "define EXE64 or EXE32 (or both) on makensis's command line"
  !endif
!endif

!define PRODUCT "Velmora"
!define PUBLISHER "The Velmora developers"
; This installer is a 32-bit program, and its view of HKLM\Software is the 32-bit one. Both builds
; of Velmora read their machine settings from that view, whichever is installed, which is why no
; SetRegView appears anywhere below; HKCU\Software has only one view.
!define CONFIG_KEY "Software\Velmora"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; A running Velmora is found by its main window: its class and caption. The window exists while
; Velmora runs, hidden or not, and FindWindow sees it from an elevated installer and under Wine
; alike; its mutex would need the user name of the account that runs it, which an elevated
; installer may not share.
!define MAIN_WINDOW_CLASS "Velmora.Form"
!define EXIT_RUNNING 3

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Velmora"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "Velmora-${VERSION}-setup.exe"

Var InitialPassword
Var PasswordField
Var ConfirmField

!define MUI_ABORTWARNING
; The padlock Velmora's own windows carry, when the build drew it.
!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
Page custom PasswordPageShow PasswordPageLeave
!insertmacro MUI_PAGE_INSTFILES
; What a new user needs first, and where the rest is: the README sits beside Velmora.exe.
!define MUI_FINISHPAGE_TEXT "Ctrl+Space locks the window in front; its padlock in the notification area brings it back with the password.$\r$\n$\r$\nTo set your own password, type it into the box in Velmora's window, press Enter, and type it again.$\r$\n$\r$\nMore in README.txt, in $INSTDIR."
!define MUI_FINISHPAGE_TEXT_LARGE
; A silent install shows no page, so it never starts Velmora.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Velmora"
!define MUI_FINISHPAGE_RUN_FUNCTION RunVelmora
!insertmacro MUI_PAGE_FINISH

!define MUI_COMPONENTSPAGE_TEXT_TOP "Velmora itself is always removed. Your own lock password stays in your user profile unless you select it here."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Returns once no Velmora runs in this session. A running one holds Velmora.exe open, and the
; windows it has locked would stay hidden with no one left to show them; so the user closes it
; (which offers every locked window for its password) and chooses Retry. Silent, or on Cancel,
; the run ends here with EXIT_RUNNING, before anything is written or removed.
!macro CLOSE_VELMORA_FIRST PREFIX
Function ${PREFIX}CloseVelmoraFirst
  Push $0
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}" "${PRODUCT}"
    ${If} $0 = 0
      ${ExitDo}
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel ${EXIT_RUNNING}
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velmora is running. Please close it first.$\n$\nIf its window is hidden, double-click its padlock in the notification area and give the lock password. Then close Velmora's window: it asks for the password of every window it still keeps locked.$\n$\nChoose Retry once Velmora has ended." /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_RUNNING}
    Quit
    retry:
  ${Loop}
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_VELMORA_FIRST ""
!insertmacro CLOSE_VELMORA_FIRST "un."

; The installer runs elevated; Velmora started from it directly would be too, and the shell (not
; elevated) could then not reach its icons. Explorer starts it as the signed-in user instead.
; The initial password is stored as Velmora stores the user's: an Argon2id hash, which the
; installed Velmora.exe makes and writes itself (/initial-password). The digits reach it through
; a pipe on its standard input, never its command line, which any program can read; nothing
; else inherits the pipe. Leaves "0" on the stack when it was stored.
Function StoreInitialPassword
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 1
  ; $0 the read end (inheritable, for Velmora.exe), $1 the write end (ours alone)
  System::Call 'kernel32::CreatePipe(*p .r0, *p .r1, p 0, i 0) i .r2'
  ${If} $2 != 0
    System::Call 'kernel32::SetHandleInformation(p r0, i 1, i 1)'
    ; STARTUPINFOW with STARTF_USESTDHANDLES (0x100) and the read end as standard input
    System::Call '*(i 68, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0x100, &i2 0, &i2 0, p 0, p r0, p 0, p 0) p .r3'
    System::Alloc 16
    Pop $4
    ; CREATE_NO_WINDOW 0x08000000; inherit handles: only the read end is inheritable
    System::Call 'kernel32::CreateProcessW(w "$INSTDIR\Velmora.exe", w `"$INSTDIR\Velmora.exe" /initial-password`, p 0, p 0, i 1, i 0x08000000, p 0, p 0, p r3, p r4) i .r2'
    System::Call 'kernel32::CloseHandle(p r0)'
    ${If} $2 != 0
      System::Call 'kernel32::WriteFile(p r1, m "$InitialPassword", i 3, *i .r2, p 0)'
      System::Call 'kernel32::CloseHandle(p r1)'
      System::Call '*$4(p .r0, p .r2)'
      System::Call 'kernel32::WaitForSingleObject(p r0, i 60000) i .r1'
      ${If} $1 == 0
        System::Call 'kernel32::GetExitCodeProcess(p r0, *i .r5)'
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r0)'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${Else}
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    System::Free $3
    System::Free $4
  ${EndIf}
  StrCpy $0 $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function RunVelmora
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Velmora.exe"'
FunctionEnd

; The 32-bit copy an earlier installation put into the 32-bit Program Files, on 64-bit Windows
; where this one goes into the 64-bit Program Files. Only its files go: the user's settings in
; HKCU and the sign-in entry are shared by both builds and stay (the entry is written again for
; the new place), and the machine's settings and the Uninstall entry are written over.
Function RemoveEarlier32BitCopy
  ${If} ${RunningX64}
  ${AndIf} "$PROGRAMFILES32\Velmora" != "$INSTDIR"
  ${AndIf} ${FileExists} "$PROGRAMFILES32\Velmora\Velmora.exe"
    Delete "$PROGRAMFILES32\Velmora\Velmora.exe"
    Delete "$PROGRAMFILES32\Velmora\README.txt"
    Delete "$PROGRAMFILES32\Velmora\LICENSE.txt"
    Delete "$PROGRAMFILES32\Velmora\Uninstall.exe"
    RMDir "$PROGRAMFILES32\Velmora"
  ${EndIf}
FunctionEnd

; Leaves "1" on the stack when the text on top of it is exactly three of the ASCII digits 0-9,
; "0" otherwise. Anything else (other scripts' digits, signs, spaces, quotes) is refused here,
; so nothing but three such digits ever reaches the registry.
Function IsThreeDigits
  Exch $0
  Push $1
  Push $2
  Push $3
  StrLen $1 $0
  ${If} $1 != 3
    StrCpy $0 0
  ${Else}
    StrCpy $1 0
    ${Do}
      StrCpy $2 $0 1 $1
      StrCpy $3 0
      ${DoWhile} $3 < 10
        ${IfThen} $2 S== $3 ${|} ${ExitDo} ${|}
        IntOp $3 $3 + 1
      ${Loop}
      ${If} $3 = 10
        StrCpy $0 0
        ${ExitDo}
      ${EndIf}
      IntOp $1 $1 + 1
      ${If} $1 = 3
        StrCpy $0 1
        ${ExitDo}
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function PasswordPageShow
  !insertmacro MUI_HEADER_TEXT "Initial password" "The lock password for users who have not set their own yet."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}

  ${NSD_CreateLabel} 0 0 100% 60u "Velmora asks for this password before it shows a locked window again, until a user sets a password of their own in Velmora's main window. It keeps locked windows from a person at the keyboard.$\r$\n$\r$\nIt is kept as a one-way hash, never in the clear, but every user of this computer can read that hash, and three digits are quickly worked out from it by a program. Each user should set their own password."
  Pop $0
  ; The labels' keys (Alt+I, Alt+F) reach the box created after each.
  ${NSD_CreateLabel} 0 68u 80u 12u "&Initial password:"
  Pop $0
  ${NSD_CreatePassword} 84u 66u 40u 12u ""
  Pop $PasswordField
  ${NSD_AddStyle} $PasswordField ${ES_NUMBER}
  ${NSD_Edit_SetTextLimit} $PasswordField 3
  ${NSD_CreateLabel} 0 86u 80u 12u "Con&firm:"
  Pop $0
  ${NSD_CreatePassword} 84u 84u 40u 12u ""
  Pop $ConfirmField
  ${NSD_AddStyle} $ConfirmField ${ES_NUMBER}
  ${NSD_Edit_SetTextLimit} $ConfirmField 3

  ; A /PASSWORD= on an interactive install only fills the boxes; the page still checks it.
  ${NSD_SetText} $PasswordField $InitialPassword
  ${NSD_SetText} $ConfirmField $InitialPassword
  ${NSD_SetFocus} $PasswordField
  nsDialogs::Show
FunctionEnd

Function PasswordPageLeave
  ${NSD_GetText} $PasswordField $0
  ${NSD_GetText} $ConfirmField $1
  Push $0
  Call IsThreeDigits
  Pop $2
  ${If} $2 != 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "The initial password must be exactly three digits (0-9)."
    Abort
  ${EndIf}
  ${If} $0 S!= $1
    MessageBox MB_OK|MB_ICONEXCLAMATION "The two passwords are not the same."
    Abort
  ${EndIf}
  StrCpy $InitialPassword $0
FunctionEnd

Section "Velmora" SecMain
  SectionIn RO
  ; Every road here has checked the password already; this is the last line before anything
  ; is written.
  Push $InitialPassword
  Call IsThreeDigits
  Pop $0
  ${If} $0 != 1
    SetErrorLevel 2
    Abort "The initial password must be exactly three digits."
  ${EndIf}
  ; Again: Velmora may have been started while the pages were up.
  Call CloseVelmoraFirst

  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
!ifdef EXE64
    File "/oname=Velmora.exe" "${STAGE}\Velmora.exe"
!else
    SetErrorLevel 4
    Abort "This installer carries no Velmora for 64-bit Windows."
!endif
  ${Else}
!ifdef EXE32
    File "/oname=Velmora.exe" "${STAGE}\Velmora-32bit.exe"
!else
    SetErrorLevel 4
    Abort "This installer carries no Velmora for 32-bit Windows."
!endif
  ${EndIf}
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  Call RemoveEarlier32BitCopy

  ; A machine-wide installation: the shortcut is in every user's Start menu.
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\Velmora.exe" "" "$INSTDIR\Velmora.exe" 0

  Call StoreInitialPassword
  Pop $0
  ${If} $0 != 0
    SetErrorLevel 4
    MessageBox MB_ICONSTOP "The initial password could not be stored (error $0)." /SD IDOK
    Abort
  ${EndIf}

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Velmora.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Start Velmora when I sign in" SecAutostart
  ; Only the installing user's sign-in: Velmora is a per-user program, and other users decide
  ; for themselves.
  ; /tray: at sign-in Velmora goes straight behind its padlock, out of the way.
  WriteRegStr HKCU "${RUN_KEY}" "Velmora" '"$INSTDIR\Velmora.exe" /tray'
SectionEnd

; An installation over an earlier one follows this run's choice, not the earlier one's.
Section "-ForgetAutostart"
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "Velmora"
  ${EndIf}
SectionEnd

; After the sections: it selects one of them by its index.
Function .onInit
  ${GetParameters} $R0
!ifdef AMD64
  ; The machine's settings and the Uninstall entry live in the 32-bit view whichever installer
  ; wrote them, so that both builds of Velmora and both installers meet the same values. The
  ; earlier installation's folder is read there too, as InstallDirRegKey (which read the
  ; 64-bit view) would have.
  SetRegView 32
  ClearErrors
  ReadRegStr $R1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
  ${AndIf} $R1 != ""
  ${AndIf} "$INSTDIR" == "$PROGRAMFILES64\Velmora"
    StrCpy $INSTDIR $R1
  ${EndIf}
!endif

  ; The matching Program Files: the 64-bit one for the x86-64 build. An earlier 32-bit
  ; installation in the 32-bit one moves there too (RemoveEarlier32BitCopy); a folder of the
  ; user's own choosing (/D, or an earlier installation elsewhere) stays.
  ${If} ${RunningX64}
  ${AndIf} "$INSTDIR" == "$PROGRAMFILES32\Velmora"
    StrCpy $INSTDIR "$PROGRAMFILES64\Velmora"
  ${EndIf}

  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
  ; An upgrade keeps starting at sign-in when the earlier installation did: the box starts
  ; ticked, and only a user who unticks it (or /NOAUTOSTART) turns it off.
  ClearErrors
  ReadRegStr $R1 HKCU "${RUN_KEY}" "Velmora"
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOAUTOSTART" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecAutostart}
  ${EndIf}

  StrCpy $InitialPassword ""
  ClearErrors
  ${GetOptions} $R0 "/PASSWORD=" $R1
  ${IfNot} ${Errors}
    StrCpy $InitialPassword $R1
  ${EndIf}

  ; A silent install has no page to ask on, so its password must be right from the start;
  ; refusing here, before any section runs, is what keeps a refused install from leaving anything.
  ${If} ${Silent}
    Push $InitialPassword
    Call IsThreeDigits
    Pop $R2
    ${If} $R2 != 1
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
  Call CloseVelmoraFirst
FunctionEnd

Section "-un.Velmora"
  Call un.CloseVelmoraFirst
  Delete /REBOOTOK "$INSTDIR\Velmora.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  ; This runs in a copy of the uninstaller; on a busy machine the Uninstall.exe that started it
  ; may still be on its way out, and the file of a running program cannot be deleted yet.
  StrCpy $R9 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\Uninstall.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ${If} $R9 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R9 $R9 + 1
  ${Loop}
  ; Wine deletes the file of a program still on its way out only once it has gone, so the
  ; folder can look empty and still refuse to go for a moment.
  StrCpy $R9 0
  ${Do}
    ClearErrors
    RMDir "$INSTDIR"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ${If} $R9 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $R9 $R9 + 1
  ${Loop}
  RMDir /REBOOTOK "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\Velmora.lnk"

  DeleteRegValue HKCU "${RUN_KEY}" "Velmora"
  DeleteRegKey HKLM "${CONFIG_KEY}"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd

Section /o "un.Remove my own lock password" SecRemoveUserData
  DeleteRegKey HKCU "${CONFIG_KEY}"
SectionEnd

Function un.onInit
!ifdef AMD64
  SetRegView 32
!endif
  Call un.CloseVelmoraFirst
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEUSERDATA" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecRemoveUserData}
  ${EndIf}
FunctionEnd
