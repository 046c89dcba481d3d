; The Windows installer of Kelmor-IRV, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> -DVERSION=<1.20f>
;            -DVERSION_DOTTED=<1.20.6.0> -DICON=<kelmor-irv.ico> [-DSIGN=<command>] kelmor-irv.nsi
; The folder STAGE holds everything that goes to the program's folder; the build script writes the
; lists of its files (files.nsh, its folders first) and of what the uninstaller removes
; (uninstall.nsh) beside this script's copy. SIGN, when given, is a command that signs the file
; named by its last argument (the installer and the uninstaller are signed with it).
;
; The program goes to "Program Files", where users may read and run it but not change it. Its
; start settings (WIN_IRV.MEM, the installation file IRV_INST.MEM) live in the computer's shared
; application data, %ProgramData%\Kelmor-IRV, which the program finds by itself and which the
; users of the computer may write. An update from the earlier layout (everything in C:\Kelmor-IRV)
; moves those two files there and removes the earlier program files; the uninstaller leaves them.
;
; Exit codes of a silent run (/S) besides NSIS's own: 3 an older version over a newer one (allowed
; with /STARSZA), 4 the program is running.

; A 64-bit installer for the 64-bit program (it runs where a wine without its 32-bit half runs).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Kelmor-IRV"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelmor-IRV"
; The layout written in the registry: 2 = program under Program Files, settings in ProgramData.
!define LAYOUT "2"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show

!ifdef SIGN
  !finalize '${SIGN} "%1"'
  !uninstfinalize '${SIGN} "%1"'
!endif

VIProductVersion "${VERSION_DOTTED}"
VIFileVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1045 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1045 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "FileDescription" "Instalator programu ${PRODUCT}"
VIAddVersionKey /LANG=1045 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1045 "LegalCopyright" "${PRODUCT}"

Var OldVersion   ; DisplayVersion of the installed program, empty when none
Var OldNumber    ; its dotted number (written since layout 2), empty before
Var OldDir       ; its folder
Var OldLayout    ; "2", or empty for the earlier layout
Var Settings     ; the start settings' folder
Var Busy         ; a file of the program that is in use

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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

; Sets Busy to folder\file when that file exists and cannot be opened for writing: a running
; program holds its executable and the DLLs it has loaded.
!macro IsBusy folder file
  ${If} ${FileExists} "${folder}\${file}"
    ClearErrors
    FileOpen $R9 "${folder}\${file}" a
    ${If} ${Errors}
      StrCpy $Busy "${folder}\${file}"
    ${Else}
      FileClose $R9
    ${EndIf}
  ${EndIf}
!macroend

; Waits until no program of the folder runs: the user closes it and retries, or cancels, and the
; installer (or uninstaller) ends without having changed anything.
!macro WaitNotRunning un
Function ${un}WaitNotRunning
  Pop $R8
  ${Do}
    StrCpy $Busy ""
    !insertmacro IsBusy "$R8" "kelmor-irv.exe"
    !insertmacro IsBusy "$R8" "irvtool.exe"
    !insertmacro IsBusy "$R8" "Qt6Core.dll"
    ${If} $Busy == ""
      Return
    ${EndIf}
    ${If} ${Silent}
      DetailPrint "Program ${PRODUCT} jest uruchomiony (plik $Busy jest w użyciu)."
      SetErrorLevel 4
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Program ${PRODUCT} jest uruchomiony: plik$\r$\n$Busy$\r$\njest w użyciu.$\r$\n$\r$\nZakończ pracę z programem na tym komputerze (także na kontach innych zalogowanych użytkowników) i spróbuj ponownie." IDRETRY +3
    SetErrorLevel 4
    Quit
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitNotRunning ""
!insertmacro WaitNotRunning "un."

; Moves one start settings file of the earlier layout into the settings folder, unless the folder
; already has its own.
!macro MoveSetting file
  ${If} ${FileExists} "$OldDir\${file}"
  ${AndIfNot} ${FileExists} "$Settings\${file}"
    ClearErrors
    Rename "$OldDir\${file}" "$Settings\${file}"
    ${If} ${Errors}
      ClearErrors
      CopyFiles /SILENT "$OldDir\${file}" "$Settings"
      ${IfNot} ${Errors}
        Delete "$OldDir\${file}"
      ${EndIf}
    ${EndIf}
    ${If} ${FileExists} "$Settings\${file}"
      DetailPrint "Przeniesiono ${file} z $OldDir do $Settings"
    ${Else}
      DetailPrint "Nie udało się przenieść ${file} z $OldDir do $Settings"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext all
  SetRegView 64
  ReadRegStr $OldVersion HKLM "${UNINST_KEY}" "DisplayVersion"
  ReadRegStr $OldNumber HKLM "${UNINST_KEY}" "VersionNumber"
  ReadRegStr $OldDir HKLM "${UNINST_KEY}" "InstallLocation"
  ReadRegStr $OldLayout HKLM "${UNINST_KEY}" "Layout"
  ; An update goes where the program is; the earlier layout's folder is left for Program Files.
  ${If} $OldLayout == "${LAYOUT}"
  ${AndIf} $OldDir != ""
    StrCpy $INSTDIR $OldDir
  ${EndIf}
  ; An older version over a newer one is refused unless the administrator insists.
  ${If} $OldNumber != ""
    ${VersionCompare} "${VERSION_DOTTED}" "$OldNumber" $R0
    ${If} $R0 == 2
      ${GetParameters} $R1
      ClearErrors
      ${GetOptions} $R1 "/STARSZA" $R2
      ${If} ${Errors}
        ${If} ${Silent}
          SetErrorLevel 3
          Quit
        ${EndIf}
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "Na tym komputerze jest zainstalowana nowsza wersja programu ${PRODUCT} ($OldVersion) niż ta, którą chcesz zainstalować (${VERSION}).$\r$\n$\r$\nStarsza wersja może nie obsłużyć bazy danych, której strukturę dostosowała już wersja nowsza.$\r$\n$\r$\nCzy mimo to zainstalować starszą wersję?" IDYES +3
        SetErrorLevel 3
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetRegView 64
  Push $INSTDIR
  Call WaitNotRunning
  ${If} $OldDir != ""
  ${AndIf} $OldDir != $INSTDIR
    Push $OldDir
    Call WaitNotRunning
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "files.nsh"
  WriteUninstaller "$INSTDIR\odinstaluj.exe"

  ; The start settings' folder, shared by the users of the computer, who write it at the first
  ; start (the installation data, the working folder).
  StrCpy $Settings "$APPDATA\${PRODUCT}"
  CreateDirectory "$Settings"
  nsExec::Exec 'icacls "$Settings" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ; The earlier layout: its settings come over, its program files go (its own uninstaller removes
  ; them and leaves everything else there, a working folder too).
  ${If} $OldDir != ""
  ${AndIf} $OldLayout != "${LAYOUT}"
    !insertmacro MoveSetting "WIN_IRV.MEM"
    !insertmacro MoveSetting "IRV_INST.MEM"
    ${If} $OldDir != $INSTDIR
    ${AndIf} ${FileExists} "$OldDir\odinstaluj.exe"
      ExecWait '"$OldDir\odinstaluj.exe" /S _?=$OldDir'
      Delete "$OldDir\odinstaluj.exe"
      RMDir "$OldDir"
      DetailPrint "Usunięto poprzednią wersję programu z $OldDir"
    ${EndIf}
  ${EndIf}

  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\kelmor-irv.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\Odinstaluj ${PRODUCT}.lnk" "$INSTDIR\odinstaluj.exe"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "VersionNumber" "${VERSION_DOTTED}"
  WriteRegStr HKLM "${UNINST_KEY}" "Layout" "${LAYOUT}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "SettingsLocation" "$Settings"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\kelmor-irv.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\odinstaluj.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\odinstaluj.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0

  ; After an update the tables must be verified before work goes on.
  ${If} $OldVersion != ""
  ${AndIf} $OldVersion != "${VERSION}"
    DetailPrint "Zaktualizowano program z wersji $OldVersion do ${VERSION}: przed pracą zweryfikuj strukturę bazy danych."
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONINFORMATION "Program ${PRODUCT} zaktualizowano z wersji $OldVersion do wersji ${VERSION}.$\r$\n$\r$\nPrzed rozpoczęciem pracy zweryfikuj strukturę bazy danych: uruchom program i wybierz „Narzędzia pomocnicze”, „Weryfikacja struktury programu”, „Struktura baz danych”. Zrób to na jednym stanowisku, gdy nikt inny nie pracuje z programem."
    ${EndIf}
  ${EndIf}
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Push $INSTDIR
  Call un.WaitNotRunning
  ReadRegStr $Settings HKLM "${UNINST_KEY}" "SettingsLocation"
  ; Only what the installer put there: the start settings and anything the users saved stay.
  !include "uninstall.nsh"
  Delete "$INSTDIR\odinstaluj.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Odinstaluj ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINST_KEY}"
  ${If} $Settings != ""
  ${AndIf} ${FileExists} "$Settings\*.*"
    DetailPrint "Ustawienia początkowe programu pozostały w folderze $Settings"
    ${IfNot} ${Silent}
      MessageBox MB_OK|MB_ICONINFORMATION "Program ${PRODUCT} został odinstalowany.$\r$\n$\r$\nUstawienia początkowe programu (plik WIN_IRV.MEM z położeniem folderu roboczego i plik instalacji IRV_INST.MEM) pozostały w folderze:$\r$\n$Settings$\r$\nFolder roboczy z bazą danych nie został zmieniony. Po ponownej instalacji program użyje tych ustawień."
    ${EndIf}
  ${EndIf}
SectionEnd
