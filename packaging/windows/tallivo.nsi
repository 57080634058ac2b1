; The Tallivo installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Tallivo, a Start-menu shortcut, an uninstaller and
; an entry in Apps & features. Made by scripts/windows-build.sh:
;   makensis -DVERSION=2.24 -DFILES=<install list> -DUNFILES=<uninstall list>
;            -DOUTFILE=<installer.exe> tallivo.nsi
; The lists name every file of the portable copy, so the uninstaller removes
; exactly what was installed and nothing a user put beside it.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!macro TALLIVO_REQUIRE name
    !ifndef ${name}
        !error "makensis -D${name}=... is needed"
    !endif
!macroend
!insertmacro TALLIVO_REQUIRE VERSION
!insertmacro TALLIVO_REQUIRE FILES
!insertmacro TALLIVO_REQUIRE UNFILES
!insertmacro TALLIVO_REQUIRE OUTFILE

!define PRODUCT "Tallivo"
!define PUBLISHER "The Tallivo developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo"
!define SHORTCUT "$SMPROGRAMS\Tallivo.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tallivo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} ${VERSION} のインストーラー"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!define MUI_ICON "${__FILEDIR__}\tallivo.ico"
!define MUI_UNICON "${__FILEDIR__}\tallivo.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\tallivo.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Tallivo"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "${SHORTCUT}" "$INSTDIR\tallivo.exe" "" "$INSTDIR\tallivo.exe" 0 \
        SW_SHOWNORMAL "" "金種計算"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tallivo.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    !include "${UNFILES}"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: whatever the user keeps there stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
