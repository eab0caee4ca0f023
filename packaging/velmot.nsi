; Velmot's setup: installs velmot.exe for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Velmot, with a Start-menu shortcut, an entry in Settings > Apps and,
; if chosen, the start at sign-in; then starts Velmot. Run over an installed copy it upgrades it
; in place. The uninstaller removes all of that again and keeps the user's data unless asked.
;
; makensis -DVERSION=0.2.0 -DPROGRAMS=<folder of velmot.exe, velmot-inspect.exe, README.txt>
;          -DOUTFILE=<setup.exe> [-DICON=<velmot.ico>] velmot.nsi
;
; Command line of the setup: /S installs silently (with the start at sign-in). Of the
; uninstaller: /S uninstalls silently, keeping the data; /S /REMOVEDATA removes the data too.

!ifndef VERSION | PROGRAMS | OUTFILE
  !error "VERSION, PROGRAMS and OUTFILE must be defined"
!endif

Unicode true
; The file name velmot-VERSION-setup.exe is what users look for; the manifest's execution level
; (user) keeps Windows' installer detection from asking for administrator rights all the same.
!pragma warning disable 9000
; velmot.exe is a 64-bit program; so is its setup, which then sees the 64-bit registry and
; folders without redirection.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include WinMessages.nsh
!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmot"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The tray menu's "Exit": velmot.exe saves its state and writes its cloud copy, then ends.
!define EXIT_COMMAND 1004
!define EXIT_WAIT_MS 60000

Name "Velmot"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmot"
BrandingText "Velmot ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Velmot"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Velmot ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "The Velmot project"
VIAddVersionKey /LANG=1033 "LegalCopyright" "The Velmot project"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING

Var SignInBox
Var SignIn
Var RemoveDataBox
Var RemoveData

Page custom OptionsPage OptionsPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Velmot is installed"
!define MUI_FINISHPAGE_TEXT "Velmot is running now: its icon is in the notification area, next to the clock (it may hide behind the small arrow there). Click it for your library and calendar; right-click it for the menu."
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Asks every running Velmot of this session to exit by its tray menu's Exit and waits until its
; process has ended. Sets $0 to 1 when one still runs after the wait.
!macro CLOSE_VELMOT prefix
Function ${prefix}CloseRunningVelmot
  Push $1
  Push $2
  Push $3
  StrCpy $3 0
  ${Do}
    StrCpy $0 0
    FindWindow $1 "QuorlinMessageWindow" ""
    ${If} $1 == 0
      ${Break}
    ${EndIf}
    StrCpy $0 1
    ${If} $3 >= 3
      ${Break}
    ${EndIf}
    IntOp $3 $3 + 1
    System::Call "user32::GetWindowThreadProcessId(p r1, *i .r2) i"
    ; SYNCHRONIZE: enough to wait for the end.
    System::Call "kernel32::OpenProcess(i 0x00100000, i 0, i r2) p .r2"
    System::Call "user32::PostMessageW(p r1, i ${WM_COMMAND}, p ${EXIT_COMMAND}, p 0) i"
    ${If} $2 P<> 0
      System::Call "kernel32::WaitForSingleObject(p r2, i ${EXIT_WAIT_MS}) i"
      System::Call "kernel32::CloseHandle(p r2) i"
    ${Else}
      Sleep 1000
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro CLOSE_VELMOT ""
!insertmacro CLOSE_VELMOT "un."

; Stops a running Velmot before its files change; if it does not end, asks the user to end it
; (a silent run fails with exit code 2 instead).
!macro STOP_VELMOT_OR_ABORT prefix
  ${Do}
    Call ${prefix}CloseRunningVelmot
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} ${Silent}
      SetErrorLevel 2
      Abort "Velmot is still running."
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Velmot is still running. Choose Exit in its menu (right-click its icon next to the clock), then choose Retry." IDRETRY`
      Abort "Velmot is still running."
    ${EndIf}
  ${Loop}
!macroend

Function .onInit
  StrCpy $SignIn ${BST_CHECKED}
FunctionEnd

Function OptionsPage
  !insertmacro MUI_HEADER_TEXT "Install Velmot ${VERSION}" "For you alone, in $INSTDIR."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Velmot rings your calendar alarms only while it runs. Your library and settings are kept if Velmot is already installed."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Start Velmot when I sign in"
  Pop $SignInBox
  ${NSD_SetState} $SignInBox $SignIn
  nsDialogs::Show
FunctionEnd

Function OptionsPageLeave
  ${NSD_GetState} $SignInBox $SignIn
FunctionEnd

Section "Velmot"
  !insertmacro STOP_VELMOT_OR_ABORT ""

  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\velmot.exe"
  File "${PROGRAMS}\velmot-inspect.exe"
  File "${PROGRAMS}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Velmot.lnk" "$INSTDIR\velmot.exe" "" "$INSTDIR\velmot.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmot"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Velmot project"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmot.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The same value as the tray menu's "Start Velmot when I sign in". Its switch in Task Manager
  ; is dropped, so that a choice made here is not undone by one made there earlier.
  DeleteRegValue HKCU "${APPROVED_KEY}" "Velmot"
  ${If} $SignIn == ${BST_CHECKED}
    WriteRegStr HKCU "${RUN_KEY}" "Velmot" '"$INSTDIR\velmot.exe"'
  ${Else}
    DeleteRegValue HKCU "${RUN_KEY}" "Velmot"
  ${EndIf}

  Exec '"$INSTDIR\velmot.exe"'
SectionEnd

Function un.onInit
  StrCpy $RemoveData ${BST_UNCHECKED}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEDATA" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData ${BST_CHECKED}
  ${EndIf}
FunctionEnd

; Where velmot.exe keeps its data: LOCALAPPDATA joined with "Quorlin".
Function un.DataFolder
  ReadEnvStr $0 LOCALAPPDATA
  ${If} $0 == ""
    StrCpy $0 "$LOCALAPPDATA"
  ${EndIf}
  StrCpy $0 "$0\Quorlin"
FunctionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "Uninstall Velmot" "Velmot is removed from this computer."
  Call un.DataFolder
  nsDialogs::Create 1018
  Pop $1
  ${NSD_CreateLabel} 0 0 100% 36u "Your library, calendar links and settings stay in $0, so that a new installation finds them. Your OneDrive folder is not touched."
  Pop $1
  ${NSD_CreateCheckbox} 0 44u 100% 12u "Also remove my Velmot data on this computer"
  Pop $RemoveDataBox
  ${NSD_SetState} $RemoveDataBox $RemoveData
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $RemoveData
FunctionEnd

Section "Uninstall"
  !insertmacro STOP_VELMOT_OR_ABORT "un."

  Delete "$SMPROGRAMS\Velmot.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "Velmot"
  DeleteRegValue HKCU "${APPROVED_KEY}" "Velmot"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\velmot.exe"
  Delete "$INSTDIR\velmot-inspect.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put there stays.
  RMDir "$INSTDIR"

  ${If} $RemoveData == ${BST_CHECKED}
    Call un.DataFolder
    RMDir /r "$0"
  ${EndIf}
SectionEnd
