// Where the Windows wizard's contacts come from: the data files named on the command
// line, else the live Outlook, else a data file the user picks.
#pragma once

#include "outlook/ObjectModel.h"
#include "wizard/logic/WorkBeside.h"
#include "wizard/win32/Win32Dialogs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wizard::win32 {

// makeLive makes the automation client; owner gives the window the pick dialog and its
// boxes belong to, asked for when they show (the window is made after its Outlook).
// Nothing is opened until the wizard's first Connect. window: where the pick dialog and
// its boxes are asked when Connect runs on another thread; null: on the caller's.
std::unique_ptr<outlook::OutlookApplication>
ChooseOutlook(std::vector<std::filesystem::path> dataFiles,
              std::function<std::unique_ptr<outlook::OutlookApplication>()> makeLive, Win32Dialogs& dialogs,
              std::function<HWND()> owner, const WindowThread* window = nullptr);

// The arguments after the program's name in a whole command line (GetCommandLineW), as
// they are: a name outside the ANSI code page comes whole.
std::vector<std::filesystem::path> CommandLineFiles(const wchar_t* commandLine);

} // namespace wizard::win32
