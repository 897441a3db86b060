; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer. scripts/cross-windows.sh package builds it with makensis from
; the staged files, passing STAGE (the staged folder), VERSION_FILE (the version, product
; and maker names the CMake project defines, written by cmake/OndrelWindows.cmake) and
; OUTFILE.
; A 64-bit installer for a 64-bit product: it runs where the product does (Wine without
; its 32-bit part included) and sees the 64-bit folders and registry as they are.
Target amd64-unicode
!include "${VERSION_FILE}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_DIR "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define START_MENU_DIR "$SMPROGRAMS\${MAKER}"

Name "${PRODUCT} ${PRODUCT_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${MAKER}\${PRODUCT}"
; The VST3 folder and Program Files belong to every user.
RequestExecutionLevel admin
SetCompressor /SOLID lzma

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}/program/LICENSE"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File "${STAGE}/program/${PRODUCT}.exe"
    File "${STAGE}/program/ondrel-render.exe"
    File "${STAGE}/program/LICENSE"
    File "${STAGE}/program/LICENSE-ReadexPro.txt"
    ; An older version's bundle may hold files this one does not.
    RMDir /r "${VST3_DIR}"
    SetOutPath "${VST3_DIR}"
    File /r "${STAGE}/vst3/${PRODUCT}.vst3/*"
    SetOutPath "$INSTDIR"
    CreateDirectory "${START_MENU_DIR}"
    CreateShortcut "${START_MENU_DIR}\${PRODUCT}.lnk" "$INSTDIR\${PRODUCT}.exe"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes: the presets the user saved live in the user's
; AppData folder and stay.
Section "Uninstall"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\ondrel-render.exe"
    Delete "$INSTDIR\LICENSE"
    Delete "$INSTDIR\LICENSE-ReadexPro.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    RMDir /r "${VST3_DIR}"
    Delete "${START_MENU_DIR}\${PRODUCT}.lnk"
    RMDir "${START_MENU_DIR}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
