; The per-user installer: no administrator rights, into the user's own programs folder.
; scripts/windows-build.sh gives VERSION, OUTFILE, ICON and the two lists of the files of the
; folder to install (the one that is zipped), FILE_LIST and UNFILE_LIST.
; 64-bit like the program it installs, which also lets it be tried under a 64-bit-only wine.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

Name "Pixelune ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Pixelune"
InstallDirRegKey HKCU "Software\Pixelune" "InstallDir"
BrandingText "Pixelune ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pixelune"
!define MUI_ABORTWARNING
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\pixelune.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Lancer Pixelune"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Section "Pixelune"
  ; Shortcuts and the uninstall entry are the user's own, as the files are.
  SetShellVarContext current
  !include "${FILE_LIST}"
  WriteUninstaller "$INSTDIR\Désinstaller Pixelune.exe"
  CreateShortcut "$SMPROGRAMS\Pixelune.lnk" "$INSTDIR\pixelune.exe"
  WriteRegStr HKCU "Software\Pixelune" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Pixelune"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pixelune.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Désinstaller Pixelune.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Only the files the installer put there: settings kept beside the program (param.ini and
  ; the like) stay, as the ones under %APPDATA%\Pixelune do, and so does a folder that still
  ; holds them.
  !include "${UNFILE_LIST}"
  Delete "$INSTDIR\Désinstaller Pixelune.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Pixelune.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Pixelune"
SectionEnd
