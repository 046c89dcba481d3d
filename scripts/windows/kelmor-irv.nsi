; The Windows installer of Kelmor-IRV, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> -DVERSION=<x.y> kelmor-irv.nsi
; The folder STAGE holds everything that goes to the program's folder; the build script writes the
; lists of its files (files.nsh, its folders first) and of what the uninstaller removes
; (uninstall.nsh) beside this script's copy.
;
; The program keeps its start settings (WIN_IRV.MEM, the installation file) in the folder it is
; started from, which is the program's folder: so it goes to C:\Kelmor-IRV, where the users of the
; computer may write, not to "Program Files", and the uninstaller leaves those settings behind.

; A 64-bit installer for the 64-bit program (it runs where a wine without its 32-bit half runs).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

!define PRODUCT "Kelmor-IRV"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelmor-IRV"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "C:\Kelmor-IRV"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelmor-irv.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Uruchom program ${PRODUCT}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

Section "Program" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !include "files.nsh"
  ; The start settings are written here by every user of the computer (Users: modify).
  nsExec::Exec 'icacls "$INSTDIR" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  WriteUninstaller "$INSTDIR\odinstaluj.exe"

  ; The shortcut starts the program in its own folder, which is its start folder.
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\kelmor-irv.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Odinstaluj ${PRODUCT}.lnk" "$INSTDIR\odinstaluj.exe"

  SetRegView 64
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\kelmor-irv.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\odinstaluj.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\odinstaluj.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Only what the installer put there: the start settings and anything the users saved stay.
  !include "uninstall.nsh"
  Delete "$INSTDIR\odinstaluj.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Odinstaluj ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  SetRegView 64
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
