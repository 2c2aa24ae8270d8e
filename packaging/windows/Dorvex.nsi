; The Windows installer of Dorvex, unfurl and the Unfurl Explorer extension.
;
; makensis /DVERSION=1.0.0 /DBUILDDIR=<mingw build> /DSRCDIR=<source tree>
;          /DTABLES_NSH=<generated list> /DOUTFILE=<installer> Dorvex.nsi
; (packaging/test-windows passes them all; the table list names every shipped .ilm file.)
;
; Installs for the current user by default, without administrator rights, into
; %LOCALAPPDATA%\Programs\Vantrel\Dorvex. With /ALLUSERS (run elevated) it installs into
; Program Files and registers everything for the machine. /D=FOLDER picks another folder, /S
; runs it silently. The uninstaller finds out by itself which of the two it removes.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION | BUILDDIR | SRCDIR | TABLES_NSH | OUTFILE
  !error "VERSION, BUILDDIR, SRCDIR, TABLES_NSH and OUTFILE must be defined (/D...)"
!endif

!define PRODUCT "Dorvex"
!define PUBLISHER "Vantrel"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dorvex"
!define PROGID "Vantrel.Dorvex.xmi"
; Tape images and TERSE files have a type of their own: Dorvex only joins their "Open with" list.
!define LAYER_PROGID "Vantrel.Dorvex.Layer"
!define CLASSES "Software\Classes"
!define DLL "Unfurl.dll"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "${TABLES_NSH}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${BUILDDIR}\viewer\artwork\Dorvex.ico"
!define MUI_UNICON "${BUILDDIR}\viewer\artwork\Dorvex.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Dorvex.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var AllUsers    ; 1 for an installation for every user of the machine
Var TablesDir   ; where the viewer's preferences look for translation tables
Var RegFailed   ; 1 when the Explorer extension could not be registered

; ---- shared by the installer and the uninstaller ----

; The common application data folder + Vantrel\Translation\SBCSMapping, whatever the mode.
!macro FindTablesDir
  SetShellVarContext all
  StrCpy $TablesDir "$APPDATA\Vantrel\Translation\SBCSMapping"
  ${If} $AllUsers != 1
    SetShellVarContext current
  ${EndIf}
!macroend

; An installation for all users needs administrator rights; without them the installer says so
; and ends with ERROR_ELEVATION_REQUIRED rather than installing half of it.
!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "An installation for all users needs administrator rights: run it from an administrator account (elevated)." /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
!macroend

; Every shipped table, installed from the build and removed by name (a table the user added
; to the folder stays).
!macro InstallTable name
  File "${BUILDDIR}\viewer\tables\${name}"
!macroend
!macro RemoveTable name
  Delete "$TablesDir\${name}"
!macroend

; regsvr32 of the machine's own kind (the installer is a 64-bit program, so System32 is the
; 64-bit folder). Options: "" per machine, "/n /i:user" per user; "/u" in front to remove.
!macro RegSvr options result
  ExecWait '"$SYSDIR\regsvr32.exe" /s ${options} "$INSTDIR\${DLL}"' ${result}
!macroend

; ---- the installer ----

; Offers Dorvex in the "Open with" list of one file type (its OpenWithProgids key) and leaves its
; default program alone. Which keys it had to make is noted in the uninstall entry ("key": the
; type's key, "list": its OpenWithProgids key), so that the uninstaller removes those and no
; other. A repeated installation finds them made and keeps the first one's note. (EnumRegKey
; sets the error flag only when the key cannot be opened: an empty key exists too.)
!macro OfferForType ext
  ClearErrors
  EnumRegKey $1 SHCTX "${CLASSES}\${ext}" 0
  ${If} ${Errors}
    WriteRegStr SHCTX "${UNINST_KEY}" "Made ${ext}" "key"
  ${Else}
    ClearErrors
    EnumRegKey $1 SHCTX "${CLASSES}\${ext}\OpenWithProgids" 0
    ${If} ${Errors}
      WriteRegStr SHCTX "${UNINST_KEY}" "Made ${ext}" "list"
    ${EndIf}
  ${EndIf}
  WriteRegStr SHCTX "${CLASSES}\${ext}\OpenWithProgids" "${LAYER_PROGID}" ""
!macroend

Function .onInit
  SetRegView 64
  StrCpy $AllUsers 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro RequireAdmin
    SetShellVarContext all
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $INSTDIR == ""
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PUBLISHER}\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Dorvex" SecMain
  SectionIn RO
  StrCpy $RegFailed 0
  !insertmacro FindTablesDir

  SetOutPath "$INSTDIR"
  ; Explorer may hold an older extension loaded: a loaded DLL can be renamed though not
  ; replaced, so the old one moves aside and goes at the next restart.
  ${If} ${FileExists} "$INSTDIR\${DLL}"
    Delete "$INSTDIR\${DLL}.old"
    Rename "$INSTDIR\${DLL}" "$INSTDIR\${DLL}.old"
    Delete /REBOOTOK "$INSTDIR\${DLL}.old"
  ${EndIf}
  File "${BUILDDIR}\viewer\Dorvex.exe"
  File "${BUILDDIR}\cli\unfurl.exe"
  File "${BUILDDIR}\shellext\${DLL}"
  File "${BUILDDIR}\viewer\Dorvex-Help.html"
  SetOutPath "$INSTDIR\Licences"
  File /oname=Inconsolata-OFL.txt "${SRCDIR}\viewer\res\font\OFL.txt"
  File /oname=Inconsolata-README.txt "${SRCDIR}\viewer\res\font\README.txt"
  File "${SRCDIR}\packaging\windows\winpthreads-licence.txt"

  SetOutPath "$TablesDir"
  !insertmacro VT_TABLES InstallTable
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The Explorer extension, for this user or for the machine.
  ${If} $AllUsers == 1
    !insertmacro RegSvr "" $0
  ${Else}
    !insertmacro RegSvr "/n /i:user" $0
  ${EndIf}
  ${If} $0 != 0
    StrCpy $RegFailed 1
    DetailPrint "The Explorer extension could not be registered (regsvr32 ended with $0)."
  ${EndIf}

  ; .xmi and .xmit open in Dorvex. SHCTX is HKEY_CURRENT_USER for this user, HKEY_LOCAL_MACHINE
  ; for every user.
  WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "XMIT File"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$\"$INSTDIR\Dorvex.exe$\",0"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" "$\"$INSTDIR\Dorvex.exe$\" $\"%1$\""
  WriteRegStr SHCTX "${CLASSES}\.xmi" "" "${PROGID}"
  WriteRegStr SHCTX "${CLASSES}\.xmi\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "${CLASSES}\.xmit" "" "${PROGID}"
  WriteRegStr SHCTX "${CLASSES}\.xmit\OpenWithProgids" "${PROGID}" ""
  ; Tape images and TERSE files often have a program of their own already: Dorvex is offered
  ; beside it.
  WriteRegStr SHCTX "${CLASSES}\${LAYER_PROGID}" "" "Mainframe Tape or TERSE File"
  WriteRegStr SHCTX "${CLASSES}\${LAYER_PROGID}\DefaultIcon" "" "$\"$INSTDIR\Dorvex.exe$\",0"
  WriteRegStr SHCTX "${CLASSES}\${LAYER_PROGID}\shell\open\command" "" "$\"$INSTDIR\Dorvex.exe$\" $\"%1$\""
  !insertmacro OfferForType ".aws"
  !insertmacro OfferForType ".het"
  !insertmacro OfferForType ".trs"
  ; SHCNE_ASSOCCHANGED: Explorer picks up the new association and icon at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Dorvex.exe" "" "$INSTDIR\Dorvex.exe" 0

  ; The entry in the installed programs list.
  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$\"$INSTDIR\Dorvex.exe$\",0"
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" "$\"$INSTDIR\Uninstall.exe$\""
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" "$\"$INSTDIR\Uninstall.exe$\" /S"
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1

  ; A failed registration is no reason to take the viewer away, but it is not success either.
  ${If} $RegFailed == 1
    MessageBox MB_ICONEXCLAMATION|MB_OK "Dorvex is installed, but the Explorer extension could not be registered: $\"Expand XMI File$\" will not appear in Explorer." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

; ---- the uninstaller ----

Function un.onInit
  SetRegView 64
  ; It removes the installation for all users when the machine's entry names its own folder.
  StrCpy $AllUsers 0
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    !insertmacro RequireAdmin
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

; Deletes the value only when it still names this program (another may have taken it since).
!macro un.RemoveExtension ext
  ReadRegStr $0 SHCTX "${CLASSES}\${ext}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "${CLASSES}\${ext}" ""
  ${EndIf}
  DeleteRegValue SHCTX "${CLASSES}\${ext}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\${ext}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "${CLASSES}\${ext}"
!macroend

; Takes Dorvex out of a type's "Open with" list; removes the keys the installer made for it when
; nothing else has been put in them since.
!macro un.WithdrawFromType ext
  DeleteRegValue SHCTX "${CLASSES}\${ext}\OpenWithProgids" "${LAYER_PROGID}"
  ReadRegStr $0 SHCTX "${UNINST_KEY}" "Made ${ext}"
  ${If} $0 == "key"
  ${OrIf} $0 == "list"
    DeleteRegKey /ifempty SHCTX "${CLASSES}\${ext}\OpenWithProgids"
  ${EndIf}
  ${If} $0 == "key"
    DeleteRegKey /ifempty SHCTX "${CLASSES}\${ext}"
  ${EndIf}
!macroend

Section "Uninstall"
  !insertmacro FindTablesDir

  ${If} $AllUsers == 1
    !insertmacro RegSvr "/u" $0
  ${Else}
    !insertmacro RegSvr "/u /n /i:user" $0
    ; The parents of the per-user handler key, when nothing else uses them.
    DeleteRegKey /ifempty HKCU "${CLASSES}\*\shellex\ContextMenuHandlers"
    DeleteRegKey /ifempty HKCU "${CLASSES}\*\shellex"
    DeleteRegKey /ifempty HKCU "${CLASSES}\*"
  ${EndIf}

  DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
  !insertmacro un.RemoveExtension ".xmi"
  !insertmacro un.RemoveExtension ".xmit"
  DeleteRegKey SHCTX "${CLASSES}\${LAYER_PROGID}"
  !insertmacro un.WithdrawFromType ".aws"
  !insertmacro un.WithdrawFromType ".het"
  !insertmacro un.WithdrawFromType ".trs"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; Explorer may still hold the extension loaded: then it goes at the next restart.
  Delete /REBOOTOK "$INSTDIR\${DLL}"
  Delete /REBOOTOK "$INSTDIR\${DLL}.old"
  Delete "$INSTDIR\Dorvex.exe"
  Delete "$INSTDIR\unfurl.exe"
  Delete "$INSTDIR\Dorvex-Help.html"
  Delete "$INSTDIR\Licences\Inconsolata-OFL.txt"
  Delete "$INSTDIR\Licences\Inconsolata-README.txt"
  Delete "$INSTDIR\Licences\winpthreads-licence.txt"
  RMDir "$INSTDIR\Licences"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  ; The maker's folder above it, when it is one and nothing else is left in it.
  ${GetParent} "$INSTDIR" $2
  ${GetFileName} "$2" $3
  ${If} $3 == "${PUBLISHER}"
    RMDir "$2"
  ${EndIf}

  ; The tables are shared by both kinds of installation: they stay while the other one is there.
  ${If} $AllUsers == 1
    ReadRegStr $1 HKCU "${UNINST_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $1 == ""
    !insertmacro VT_TABLES RemoveTable
    RMDir "$TablesDir"
    RMDir "$TablesDir\.."
    RMDir "$TablesDir\..\.."
  ${EndIf}

  ; Last: while the entry is there, the removal has not finished.
  DeleteRegKey SHCTX "${UNINST_KEY}"
SectionEnd
