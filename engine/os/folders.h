#pragma once

#include <string>

// The folders the engine keeps its data in, placed the XDG way:
//   data home    $XDG_DATA_HOME, else ~/.local/share
//   user folder  <data home>/brasswick
//   common       <data home>/brasswick/common
//   desktop      $XDG_DESKTOP_DIR, else ~/Desktop
// A variable holding a relative path is ignored, as the XDG rules say; "~" is $HOME, else the
// home folder of the user's account entry. Tests point all of them at a temporary folder through
// those two variables. Every function returns the path without a trailing "/", or an empty string
// when no home folder is known; none of them creates anything (OsCreateFolderTree does).

std::string OsDataHomeFolder();
std::string OsUserDataFolder();
std::string OsCommonDataFolder();
std::string OsDesktopFolder();

// Creates `path` and every missing folder above it, open to their owner only (mode 0700). True
// when the folder exists afterwards.
bool OsCreateFolderTree(const std::string& path);

// True when the path is a folder of the user's own that nobody else may write in: a file made
// there at a name known in advance cannot have been planted by someone else.
bool OsOnlyUserWrites(const std::string& path);

// Closes a folder of the user's own to everyone else (mode 0700): the data folders must be so
// also when they were made before, by hand or by another program. A folder someone else owns is
// left as it is.
enum class OsFolderPrivacy { kAlready, kMadePrivate, kNotOwned, kFailed };
OsFolderPrivacy OsKeepFolderPrivate(const std::string& path);
