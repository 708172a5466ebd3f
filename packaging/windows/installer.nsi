; The Windows installer of TALVO Desktop, built by `make windows-installer` (makensis) from the release
; build's application directory. Per user, no administrator rights: the program goes under the user's
; local application data (Programs\TALVO Desktop), the Start menu entry into the user's own menu.
; Defines from the build: VERSION, APP_DIR (the program and the WebView2 loader), OUT_FILE, ICON.
; The program is x64 only, and so is the installer (Wine without 32-bit support runs it too).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define NAME "TALVO Desktop"
!define PROGRAM "talvo-desktop.exe"
!define UNINSTALLER "Uninstall TALVO Desktop.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\org.talvo.desktop"
; Where the program puts its start-at-login entry, a value named ${NAME} (host/platform/login_start.h).
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${NAME}"
BrandingText "${NAME} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${APP_DIR}/${PROGRAM}"
  File "${APP_DIR}/WebView2Loader.dll"
  ; The tool directory: the node and miner programs go here, as on Linux.
  CreateDirectory "$INSTDIR\bin"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes the program's files and nothing of the user's: the wallet, the logs and the node data live in
; the user's data folder (%APPDATA%\org.talvo.desktop), which stays.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only what this installer put there, and folders only when empty: the user may have chosen a folder that
  ; already held files, and the tool programs in bin\ are ones the user copied in.
  RMDir "$INSTDIR\bin"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Left behind, it would have the system start a program that is gone at every login.
  DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
SectionEnd
