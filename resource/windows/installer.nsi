; The Windows installer of the Zorvani plug-in: puts Zorvani.vst3 into the
; system's VST 3 folder (%CommonProgramFiles%\VST3), where every Windows VST 3
; host looks, and registers an uninstaller. /S installs and uninstalls silently.
;   makensis -DVERSION=x.y.z -DBUNDLE=<path of Zorvani.vst3> [-DPRESETS=<folder of .vstpreset files>]
;            -DOUTFILE=<setup.exe> installer.nsi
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

Section "Zorvani VST 3 plug-in"
  SetRegView 64
  SetShellVarContext all
  ; A bundle left by an older version goes first, so that no stale file stays in it.
  RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  SetOutPath "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  File /r "${BUNDLE}/*"
  ; Explorer shows PlugIn.ico as the bundle's icon once desktop.ini is a hidden system file
  ; in a read-only folder.
  SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3\desktop.ini" HIDDEN|SYSTEM
  SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3\PlugIn.ico" HIDDEN|SYSTEM
  SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3" READONLY

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST 3)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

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
  SetFileAttributes "$COMMONFILES64\VST3\${PRODUCT}.vst3" NORMAL
  RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!ifdef PRESETS
  RMDir /r "$APPDATA\${PRESET_FOLDER}"
  RMDir "$APPDATA\VST3 Presets\${PRODUCT}"
  RMDir "$APPDATA\VST3 Presets"
!endif
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
