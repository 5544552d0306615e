; The TRUKO setup program for 64-bit Windows: installs TRUKO.vst3 into the common VST3 folder,
; registers an uninstaller in Add/Remove Programs, and leaves the user's presets alone.
; Built by tools/build-windows.sh --package:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with TRUKO.vst3 and LICENSE.txt> -DOUTFILE=<exe>

; A 64-bit setup program: the plug-in is 64-bit only, and Windows runs it without a 32-bit
; layer (and so does a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

!define PRODUCT "TRUKO"
!define PUBLISHER "kelVOX"
!define WEBSITE "https://kelvox.com"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The uninstaller and the licence live here; the plug-in goes where hosts look for it.
!define PROGRAM_FOLDER "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$COMMONFILES64\VST3"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup (64-bit VST3)"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}, GNU General Public License version 3"

; A file a running host holds open must stop the setup, never be skipped: a silent run then
; ends with an error code instead of a half-replaced plug-in.
AllowSkipFiles off

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION}, the 64-bit VST3 plug-in, into the common VST3 folder where every host finds it.$\r$\n$\r$\nClose your DAW and any other program that has ${PRODUCT} loaded before you continue.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; The 64-bit common files folder, whatever the setup program itself is.
  StrCpy $INSTDIR "$COMMONFILES64\VST3"
FunctionEnd

Section "TRUKO VST3" SecMain
  SectionIn RO
  SetRegView 64

  ; An older or the same version is replaced whole: nothing of the old bundle stays behind.
  RMDir /r "$INSTDIR\${PRODUCT}.vst3"
  SetOutPath "$INSTDIR\${PRODUCT}.vst3"
  File /r "${STAGE}\${PRODUCT}.vst3\*"

  SetOutPath "${PROGRAM_FOLDER}"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "${PROGRAM_FOLDER}\Uninstall ${PRODUCT}.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST3, 64-bit)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"${PROGRAM_FOLDER}\Uninstall ${PRODUCT}.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR\${PRODUCT}.vst3"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${PROGRAM_FOLDER}\Uninstall ${PRODUCT}.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${PROGRAM_FOLDER}\Uninstall ${PRODUCT}.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  ; Only what setup put there: the bundle, the program folder and the registry entry. The
  ; presets in %APPDATA%\kelVOX\TRUKO belong to the user and stay.
  ; The bundle's place is fixed (setup offers no other), so nothing read back from the
  ; registry steers what is removed.
  RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  ; A host still holding the module keeps it in place: say so, and keep the entry, so the
  ; uninstaller can be run again once the host is closed.
  ${If} ${FileExists} "$COMMONFILES64\VST3\${PRODUCT}.vst3\*.*"
    MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} is in use and could not be removed. Close your DAW and run the uninstaller again." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  Delete "${PROGRAM_FOLDER}\LICENSE.txt"
  Delete "${PROGRAM_FOLDER}\THIRD-PARTY-NOTICES.txt"
  Delete "${PROGRAM_FOLDER}\Uninstall ${PRODUCT}.exe"
  RMDir "${PROGRAM_FOLDER}"
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
