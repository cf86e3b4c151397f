; The agent's installer: per user, no administrator, into the user's own programs folder.
;
;   makensis -DSTAGE=<folder with lumetra-agent.exe at its top> -DVERSION=<1.2.3>
;            -DOUTFILE=<LumetraSetup-1.2.3.exe> [-DPUBLISHER=<name>]
;            [-DSIGN_SCRIPT=<program that signs, in place, the file it is given>]
;
; scripts/build-installer.sh runs it, and signs. Switches the updater passes, besides NSIS's
; own /S and /D=:
;   /SILENT             no pages, no questions
;   /CLOSEAPPLICATIONS  close a running agent without asking
;   /FORCEAPPLICATIONS  end an agent that is still running once asked to close
;   /NORESTART          never restart Windows (this installer never does anyway)
;   /autoupdate=1       start the new agent once installed
; The uninstaller takes the same /SILENT, /CLOSEAPPLICATIONS and /FORCEAPPLICATIONS.

Unicode true
; The agent is a 64-bit program; so is its installer, which then sees the same registry.
Target amd64-unicode
ManifestDPIAware true

!ifndef STAGE
  !error "STAGE must name the staged agent folder (-DSTAGE=...)"
!endif
!ifndef VERSION
  !error "VERSION must be given (-DVERSION=1.2.3)"
!endif
!ifndef OUTFILE
  !define OUTFILE "LumetraSetup-${VERSION}.exe"
!endif
!ifndef PUBLISHER
  !define PUBLISHER "Lumetra"
!endif

!define PRODUCT "Lumetra Time Tracking Agent"
!define EXE "lumetra-agent.exe"
!define UNINSTALLER "uninstall.exe"
; What this version installed, read back by its uninstaller and by the next version's
; installer.
!define MANIFEST "installed-files.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LumetraAgent"
; The agent registers itself here to start at log-on, under its display name.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; How long an agent that has been asked to close may take to leave, and how long a process
; that was ended may take to go, before setup gives up.
!define LEAVE_WAIT_MS 15000

!tempfile MANIFEST_FILE
!system 'sh "${__FILEDIR__}/stage-manifest.sh" "${STAGE}" "${MANIFEST_FILE}"' = 0

!ifdef SIGN_SCRIPT
  ; The uninstaller is written into the installer, so it is signed on the way in.
  !uninstfinalize '"${SIGN_SCRIPT}" "%1"' = 0
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Lumetra Agent"
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

Var CloseApps
Var ForceApps
Var AutoUpdate

!define MUI_ICON "${__FILEDIR__}\..\..\assets\icons\tray_icon.ico"
!define MUI_UNICON "${__FILEDIR__}\..\..\assets\icons\tray_icon.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFinishOnUpdate
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFinishOnUpdate
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Functions the installer and the uninstaller share; NSIS wants the uninstaller's own copies
; named with "un.".
!macro SHARED_FUNCTIONS UN

; The switches, for both: NSIS itself only knows /S.
Function ${UN}ReadSwitches
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SILENT" $R1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  StrCpy $CloseApps 0
  ClearErrors
  ${GetOptions} $R0 "/CLOSEAPPLICATIONS" $R1
  ${IfNot} ${Errors}
    StrCpy $CloseApps 1
  ${EndIf}
  StrCpy $ForceApps 0
  ClearErrors
  ${GetOptions} $R0 "/FORCEAPPLICATIONS" $R1
  ${IfNot} ${Errors}
    StrCpy $ForceApps 1
  ${EndIf}
  StrCpy $AutoUpdate 0
  ClearErrors
  ${GetOptions} $R0 "/autoupdate=" $R1
  ${If} ${Errors}
  ${OrIf} $R1 != "1"
    StrCpy $AutoUpdate 0
  ${Else}
    StrCpy $AutoUpdate 1
  ${EndIf}
  ; /NORESTART needs nothing: nothing here asks for a restart.
FunctionEnd

; $0 = the id of a process running this folder's agent, 0 when none does. Only processes of
; this user can be looked into, which are the only ones this installer could replace.
Function ${UN}FindAgent
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $0 0
  ; TH32CS_SNAPPROCESS
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
  ${If} $1 P<> -1
    ; PROCESSENTRY32W is 568 bytes on 64-bit Windows; its dwSize comes first, the process id
    ; at byte 8.
    System::Alloc 568
    Pop $2
    System::Call '*$2(i 568)'
    System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
    ${DoWhile} $3 <> 0
      System::Call '*$2(i, i, i .r4)'
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r5'
      ${If} $5 P<> 0
        StrCpy $6 ""
        System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r6, *i ${NSIS_MAX_STRLEN}) i .r7'
        System::Call 'kernel32::CloseHandle(p r5)'
        ${If} $7 <> 0
        ${AndIf} $6 == "$INSTDIR\${EXE}"
          StrCpy $0 $4
          ${Break}
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
    ${Loop}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

; $0 = 0 once no agent of this folder runs, or the id of one still running after the wait.
Function ${UN}WaitForAgentToLeave
  Push $1
  StrCpy $1 0
  ${Do}
    Call ${UN}FindAgent
    ${If} $0 == 0
    ${OrIf} $1 >= ${LEAVE_WAIT_MS}
      ${Break}
    ${EndIf}
    Sleep 250
    IntOp $1 $1 + 250
  ${Loop}
  Pop $1
FunctionEnd

; Ends every process of this folder's agent without its closing sequence.
Function ${UN}EndAgents
  Push $1
  Push $2
  StrCpy $2 0
  ${Do}
    Call ${UN}FindAgent
    ${If} $0 == 0
    ${OrIf} $2 >= 10
      ${Break}
    ${EndIf}
    DetailPrint "Ending ${PRODUCT} (process $0)"
    ; PROCESS_TERMINATE | SYNCHRONIZE
    System::Call 'kernel32::OpenProcess(i 0x100001, i 0, i r0) p .r1'
    ${If} $1 P<> 0
      System::Call 'kernel32::TerminateProcess(p r1, i 1)'
      System::Call 'kernel32::WaitForSingleObject(p r1, i 5000)'
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  Pop $2
  Pop $1
FunctionEnd

; Closes this folder's running agent before its files are replaced or removed: asks it to
; close as its tray's "Exit" does (it saves and uploads what it tracked first), waits, and ends
; it only where allowed. Aborts when it is still running.
Function ${UN}CloseAgent
  Call ${UN}FindAgent
  ${If} $0 == 0
    Return
  ${EndIf}
  ${IfNot} ${Silent}
  ${AndIf} $CloseApps != 1
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "${PRODUCT} is running. Setup will close it \
        first; it saves your tracked data before it closes." /SD IDOK IDOK agent_close
    Abort "${PRODUCT} is still running."
  ${EndIf}
  agent_close:
  DetailPrint "Closing ${PRODUCT}"
  ; The agent's own --quit waits until the running agent has finished closing.
  ExecWait '"$INSTDIR\${EXE}" --quit' $1
  Call ${UN}WaitForAgentToLeave
  ${If} $0 == 0
    Return
  ${EndIf}
  ${If} $ForceApps != 1
  ${AndIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "${PRODUCT} did not close. End it now? Data it \
        has not saved yet is lost." /SD IDNO IDNO agent_keep
    StrCpy $ForceApps 1
    agent_keep:
  ${EndIf}
  ${If} $ForceApps == 1
    Call ${UN}EndAgents
  ${EndIf}
  ${If} $0 != 0
    ; Files in use cannot be replaced: leave everything as it is.
    SetErrorLevel 3
    Abort "${PRODUCT} is still running (process $0) and was not ended."
  ${EndIf}
FunctionEnd

; Takes a text and, on top of it, a part; leaves 1 when the text holds the part, else 0.
Function ${UN}Contains
  Exch $R1
  Exch
  Exch $R0
  Push $R2
  Push $R3
  Push $R4
  StrLen $R2 $R1
  StrCpy $R3 0
  ${Do}
    StrCpy $R4 $R0 $R2 $R3
    ${If} $R4 == ""
      StrCpy $R4 0
      ${Break}
    ${EndIf}
    ${If} $R4 == $R1
      StrCpy $R4 1
      ${Break}
    ${EndIf}
    IntOp $R3 $R3 + 1
  ${Loop}
  StrCpy $R1 $R4
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R0
  Exch $R1
FunctionEnd

; Deletes what the installed version's list names (see stage-manifest.sh), files first, then
; each folder if it is empty.
Function ${UN}RemoveListedFiles
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ClearErrors
  FileOpen $1 "$INSTDIR\${MANIFEST}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $1 $2
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${TrimNewLines} $2 $2
      StrCpy $3 $2 2
      StrCpy $4 $2 "" 2
      ; The list sits in a folder the user can write: nothing it names may lead out of it.
      Push "\$4\"
      Push "\..\"
      Call ${UN}Contains
      Pop $5
      Push $4
      Push ":"
      Call ${UN}Contains
      Pop $6
      StrCpy $7 $4 1
      ${If} $4 == ""
      ${OrIf} $5 == 1
      ${OrIf} $6 == 1
      ${OrIf} $7 == "\"
        ${Continue}
      ${EndIf}
      ${If} $3 == "F "
        Delete "$INSTDIR\$4"
      ${ElseIf} $3 == "D "
        RMDir "$INSTDIR\$4"
      ${EndIf}
    ${Loop}
    FileClose $1
  ${EndIf}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
FunctionEnd

!macroend

!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

Function .onInit
  SetShellVarContext current
  Call ReadSwitches
FunctionEnd

Function SkipFinishOnUpdate
  ; The new agent starts on its own after an update.
  ${If} $AutoUpdate == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  Call CloseAgent
  ; Files the previous version had and this one has not would otherwise stay behind.
  Call RemoveListedFiles
  File /r "${STAGE}/*"
  File "/oname=${MANIFEST}" "${MANIFEST_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Never a restart, whatever was asked (/NORESTART).
  SetRebootFlag false
SectionEnd

Function .onInstSuccess
  ${If} $AutoUpdate == 1
    ; Not waited for: the agent outlives its installer.
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
  Call un.ReadSwitches
FunctionEnd

Section "Uninstall"
  Call un.CloseAgent
  Call un.RemoveListedFiles
  Delete "$INSTDIR\${MANIFEST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: anything else in it is not this installer's to delete.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The user's data stays: the agent's folder under %APPDATA% (its local store with tracked
  ; time not yet uploaded, its settings and logs) and the sign-in kept in the Credential
  ; Manager. Removing the program must never lose tracked time; a later install picks them up.
  SetRebootFlag false
SectionEnd

!delfile "${MANIFEST_FILE}"
