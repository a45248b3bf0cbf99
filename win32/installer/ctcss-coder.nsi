; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of ctcss-coder (NSIS 3, 64-bit). Built by CMake (target
; ctcss_installer) with makensis and these definitions:
;   VERSION      the project's version, e.g. 1.0.0
;   PUBLISHER    shown in Add/Remove Programs
;   UPLOAD_EXE   path of ctcss-upload.exe
;   CODER_EXE    path of ctcss-coder.exe
;   ICON         the program's .ico
;   FILES_NSH    the macros InstallGuide and RemoveGuide (the user's guide and its pictures)
;                and InstallSamples and RemoveSamples (the sample data files, which go
;                beside the programs)
;   OUTFILE      the installer to write
; Silent: "ctcss-coder-setup.exe /S [/D=folder]"; silent removal: "uninstall.exe /S".

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define PRODUCT "CTCSS - DTMF coder"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ctcss-coder"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define GUIDE_SHORTCUT "$SMPROGRAMS\${PRODUCT} útmutató.lnk"
; The program with the coder simulated inside it, for trying it before the coder is at hand.
!define DEMO_SHORTCUT "$SMPROGRAMS\${PRODUCT} – kipróbálás kódoló nélkül.lnk"
!include "${FILES_NSH}"

Name "${PRODUCT} ${VERSION}"
; The footer of every page names this program, not the installer generator.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunProgramText)"
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Hungarian"
!insertmacro MUI_LANGUAGE "English"

; The finish page's check box, in the installer's language.
LangString RunProgramText ${LANG_HUNGARIAN} "A ${PRODUCT} program indítása"
LangString RunProgramText ${LANG_ENGLISH} "Start ${PRODUCT}"

; The installer's version information, in both its languages.
VIProductVersion "${VERSION}.0"
!macro VersionKeys LANG DESCRIPTION
  VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG} "LegalCopyright" "GPL-3.0-or-later"
!macroend
!insertmacro VersionKeys ${LANG_HUNGARIAN} "${PRODUCT} telepítő"
!insertmacro VersionKeys ${LANG_ENGLISH} "${PRODUCT} setup"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; The installer runs with administrator rights, and a program it starts itself would run
; with them too. Explorer, asked to open the program, hands it to the desktop's own Explorer,
; which starts it as the user who is logged in.
Function RunProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\ctcss-coder.exe"'
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=ctcss-coder.exe" "${CODER_EXE}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\ctcss-coder.exe" "" "$INSTDIR\ctcss-coder.exe" 0
  CreateShortCut "${DEMO_SHORTCUT}" "$INSTDIR\ctcss-coder.exe" "--demo" "$INSTDIR\ctcss-coder.exe" 0
  File "/oname=ctcss-upload.exe" "${UPLOAD_EXE}"
  !insertmacro InstallSamples
  !insertmacro InstallGuide
  CreateShortCut "${GUIDE_SHORTCUT}" "$INSTDIR\utmutato.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ctcss-coder.exe,0"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "${DEMO_SHORTCUT}"
  Delete "${GUIDE_SHORTCUT}"
  !insertmacro RemoveSamples
  !insertmacro RemoveGuide
  Delete "$INSTDIR\ctcss-coder.exe"
  Delete "$INSTDIR\ctcss-upload.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
