; The Tallivo installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Tallivo, a Start-menu shortcut, an uninstaller, an
; entry in Apps & features, and Tallivo among the programs that open .csv, .xlsx and
; .tsv files ("Open with"; the files' default program stays as it was). Made
; by scripts/windows-build.sh:
;   makensis -DVERSION=2.24 -DHOMEPAGE=<address> -DFILES=<install list>
;            -DUNFILES=<uninstall list> -DOUTFILE=<installer.exe> tallivo.nsi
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
!insertmacro TALLIVO_REQUIRE HOMEPAGE
!insertmacro TALLIVO_REQUIRE FILES
!insertmacro TALLIVO_REQUIRE UNFILES
!insertmacro TALLIVO_REQUIRE OUTFILE

!define PRODUCT "Tallivo"
!define PUBLISHER "The Tallivo developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo"
!define SHORTCUT "$SMPROGRAMS\Tallivo.lnk"
; Everything of the program's own in the registry lies under this one key.
!define PROGRAM_KEY "Software\Tallivo"
!define CLASSES "Software\Classes"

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
!include "FileFunc.nsh"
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

; Tallivo as one of the programs that open .EXT files: a type of its own
; (Tallivo.EXT) offered in the extension's OpenWithProgids, never the
; extension's default.
!macro TALLIVO_OPENS ext description
    WriteRegStr HKCU "${CLASSES}\Tallivo.${ext}" "" "${description} (Tallivo)"
    WriteRegStr HKCU "${CLASSES}\Tallivo.${ext}\DefaultIcon" "" "$INSTDIR\tallivo.exe,0"
    WriteRegStr HKCU "${CLASSES}\Tallivo.${ext}\shell\open" "FriendlyAppName" "Tallivo"
    WriteRegStr HKCU "${CLASSES}\Tallivo.${ext}\shell\open\command" "" \
        '"$INSTDIR\tallivo.exe" "%1"'
    WriteRegStr HKCU "${CLASSES}\.${ext}\OpenWithProgids" "Tallivo.${ext}" ""
    WriteRegStr HKCU "${CLASSES}\Applications\tallivo.exe\SupportedTypes" ".${ext}" ""
    WriteRegStr HKCU "${PROGRAM_KEY}\Capabilities\FileAssociations" ".${ext}" "Tallivo.${ext}"
!macroend

!macro TALLIVO_NO_LONGER_OPENS ext
    DeleteRegKey HKCU "${CLASSES}\Tallivo.${ext}"
    DeleteRegValue HKCU "${CLASSES}\.${ext}\OpenWithProgids" "Tallivo.${ext}"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.${ext}\OpenWithProgids"
    DeleteRegKey /ifempty HKCU "${CLASSES}\.${ext}"
!macroend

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
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size Apps & features shows, in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    !insertmacro TALLIVO_OPENS csv "CSV ファイル"
    !insertmacro TALLIVO_OPENS tsv "TSV ファイル"
    !insertmacro TALLIVO_OPENS xlsx "Excel ブック"
    ; Named in "Open with" by its own name, for the types it reads.
    WriteRegStr HKCU "${CLASSES}\Applications\tallivo.exe" "FriendlyAppName" "Tallivo"
    WriteRegStr HKCU "${CLASSES}\Applications\tallivo.exe\shell\open\command" "" \
        '"$INSTDIR\tallivo.exe" "%1"'
    ; Listed in Default apps, where the user may choose it for these types.
    WriteRegStr HKCU "${PROGRAM_KEY}\Capabilities" "ApplicationName" "Tallivo"
    WriteRegStr HKCU "${PROGRAM_KEY}\Capabilities" "ApplicationDescription" \
        "給与一覧の金種計算"
    WriteRegStr HKCU "Software\RegisteredApplications" "Tallivo" "${PROGRAM_KEY}\Capabilities"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "${SHORTCUT}"
    !include "${UNFILES}"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: whatever the user keeps there stays.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    !insertmacro TALLIVO_NO_LONGER_OPENS csv
    !insertmacro TALLIVO_NO_LONGER_OPENS tsv
    !insertmacro TALLIVO_NO_LONGER_OPENS xlsx
    DeleteRegKey HKCU "${CLASSES}\Applications\tallivo.exe"
    DeleteRegValue HKCU "Software\RegisteredApplications" "Tallivo"
    DeleteRegKey HKCU "${PROGRAM_KEY}\Capabilities"
    ; The user's settings stay, as the files beside the program do; the key
    ; goes only when nothing is left in it.
    DeleteRegKey /ifempty HKCU "${PROGRAM_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
