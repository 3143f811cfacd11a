; The Windows installer of the Zorvani plug-in: puts Zorvani.vst3 into the
; system's VST 3 folder (%CommonProgramFiles%\VST3), where every Windows VST 3
; host looks, the stand-alone application Zorvani.exe into Program Files\Zorvani
; with a Start-menu shortcut, and registers an uninstaller. /S installs and
; uninstalls silently.
;   makensis -DVERSION=x.y.z -DBUNDLE=<path of Zorvani.vst3> [-DPRESETS=<folder of .vstpreset files>]
;            [-DAPP=<path of the application's .exe>] -DOUTFILE=<setup.exe> installer.nsi
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; The file name "...-setup.exe" is what users look for; Windows treats such names as installers.
!pragma warning disable 9000

!ifndef VERSION
  !error "VERSION is required"
!endif
!ifndef BUNDLE
  !error "BUNDLE is required"
!endif
!ifndef OUTFILE
  !error "OUTFILE is required"
!endif

!define PRODUCT "Zorvani"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The uninstaller lives outside the VST 3 folder, which hosts scan for plug-ins only.
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The new bundle is written in full beside the old one, and the two are swapped only when it is
; complete and nothing holds a file of the old one: a write that fails, a file in use or a
; cancelled install leaves the installed bundle as it was. The exit code is then 2.
!define VST3_DIR "$COMMONFILES64\VST3"
!define TARGET "${VST3_DIR}\${PRODUCT}.vst3"
; The names do not end in .vst3, so that no host takes them for plug-ins.
!define STAGED "${VST3_DIR}\${PRODUCT}.vst3.new"
!define RETIRED "${VST3_DIR}\${PRODUCT}.vst3.old"

!ifdef APP
!define APP_EXE "$INSTDIR\${PRODUCT}.exe"
!define APP_KEY "Software\Classes\Applications\${PRODUCT}.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!endif

!include FileFunc.nsh
!include LogicLib.nsh

Var inUse

; Locate's callback for every file of the installed bundle: $R9 is its path. A file that cannot
; be opened for writing and deletion with no sharing is open elsewhere (a DAW's loaded module
; included), and the bundle cannot be replaced whole now. The installer's own read-only flag is
; no reason to stop, so a read-only file loses it first.
Function checkNotInUse
  System::Call 'kernel32::GetFileAttributesW(w R9) i.r0'
  IntOp $1 $0 & 1
  ${If} $0 <> -1
  ${AndIf} $1 <> 0
    IntOp $0 $0 ^ 1
    System::Call 'kernel32::SetFileAttributesW(w R9, i r0)'
  ${EndIf}
  ; GENERIC_WRITE | DELETE, no sharing, OPEN_EXISTING
  System::Call 'kernel32::CreateFileW(w R9, i 0x40010000, i 0, p 0, i 3, i 0, p 0) p.r0'
  ${If} $0 P= -1
    StrCpy $inUse $R9
    Push "StopLocate"
    Return
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r0)'
  Push ""
FunctionEnd

; Removes a folder the installer made, whatever attributes it was given.
!macro removeFolder FOLDER
  SetFileAttributes "${FOLDER}" NORMAL
  RMDir /r "${FOLDER}"
!macroend

!macro failInstall MESSAGE
  SetOutPath "${VST3_DIR}"
  !insertmacro removeFolder "${STAGED}"
  SetErrorLevel 2
  MessageBox MB_ICONSTOP|MB_OK "${MESSAGE}" /SD IDOK
  Abort "${MESSAGE}"
!macroend

Section "Zorvani VST 3 plug-in"
  SetRegView 64
  SetShellVarContext all
  ; What an interrupted earlier run may have left.
  !insertmacro removeFolder "${STAGED}"
  !insertmacro removeFolder "${RETIRED}"

  ClearErrors
  SetOverwrite try
  SetOutPath "${STAGED}"
  File /r "${BUNDLE}/*"
  ${If} ${Errors}
    !insertmacro failInstall "The files of ${PRODUCT} could not be written to ${VST3_DIR}. Nothing was changed."
  ${EndIf}
  ; Explorer shows PlugIn.ico as the bundle's icon once desktop.ini is a hidden system file
  ; in a read-only folder.
  SetFileAttributes "${STAGED}\desktop.ini" HIDDEN|SYSTEM
  SetFileAttributes "${STAGED}\PlugIn.ico" HIDDEN|SYSTEM
  ; The output folder must not be the one about to be renamed.
  SetOutPath "${VST3_DIR}"

  StrCpy $inUse ""
  ${If} ${FileExists} "${TARGET}\*.*"
    ${Locate} "${TARGET}" "/L=F" checkNotInUse
  ${EndIf}
!ifdef APP
  ; A running application holds its file as a DAW holds the module: nothing is changed then either.
  ${If} $inUse == ""
  ${AndIf} ${FileExists} "${APP_EXE}"
    StrCpy $R9 "${APP_EXE}"
    Call checkNotInUse
    Pop $0
  ${EndIf}
!endif
  ${If} $inUse != ""
    !insertmacro failInstall "${PRODUCT} is in use ($inUse). Close the programs that have loaded it and run the installer again. Nothing was changed."
  ${EndIf}

  ClearErrors
  ${If} ${FileExists} "${TARGET}\*.*"
    SetFileAttributes "${TARGET}" NORMAL
    Rename "${TARGET}" "${RETIRED}"
  ${EndIf}
  ${If} ${Errors}
    SetFileAttributes "${TARGET}" READONLY
    !insertmacro failInstall "${TARGET} could not be replaced. Nothing was changed."
  ${EndIf}
  Rename "${STAGED}" "${TARGET}"
  ${If} ${Errors}
    Rename "${RETIRED}" "${TARGET}"
    SetFileAttributes "${TARGET}" READONLY
    !insertmacro failInstall "${TARGET} could not be replaced. Nothing was changed."
  ${EndIf}
  SetFileAttributes "${TARGET}" READONLY
  RMDir /r /REBOOTOK "${RETIRED}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST 3)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${TARGET}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The stand-alone application, started from the Start menu. It is offered under "Open with" for
; presets but never made their default program: the presets are every DAW's files as much.
!ifdef APP
Section "Zorvani application"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ClearErrors
  File "/oname=${PRODUCT}.exe" "${APP}"
  ${If} ${Errors}
    SetErrorLevel 2
    MessageBox MB_ICONSTOP|MB_OK "${APP_EXE} could not be written. Close ${PRODUCT} and run the installer again." /SD IDOK
    Abort "${APP_EXE} could not be written."
  ${EndIf}
  CreateShortcut "${SHORTCUT}" "${APP_EXE}"
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".vstpreset" ""
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"${APP_EXE}" --preset "%1"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${APP_EXE}"
SectionEnd
!endif

; The factory presets, where hosts look for the presets every user shares
; (%PROGRAMDATA%\VST3 Presets\<vendor>\<plug-in>); the user's own are kept in Documents and
; never touched.
!ifdef PRESETS
!define PRESET_FOLDER "VST3 Presets\${PRODUCT}\${PRODUCT}"
Section "Zorvani factory presets"
  SetShellVarContext all
  RMDir /r "$APPDATA\${PRESET_FOLDER}"
  SetOutPath "$APPDATA\${PRESET_FOLDER}"
  File "${PRESETS}\*.vstpreset"
SectionEnd
!endif

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  !insertmacro removeFolder "${TARGET}"
  !insertmacro removeFolder "${STAGED}"
  !insertmacro removeFolder "${RETIRED}"
!ifdef PRESETS
  RMDir /r "$APPDATA\${PRESET_FOLDER}"
  RMDir "$APPDATA\VST3 Presets\${PRODUCT}"
  RMDir "$APPDATA\VST3 Presets"
!endif
!ifdef APP
  Delete "${SHORTCUT}"
  Delete "${APP_EXE}"
  DeleteRegKey HKLM "${APP_KEY}"
!endif
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
