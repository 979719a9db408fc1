#pragma once

#include <memory>
#include <vector>

#include "engine/base/string.h"

class TXmlNode;

// Configuration files (the settings, the string tables, the game's XML) are used whole or not at
// all. The XML reader reports nothing, but notes when its input ended inside an element: a file
// cut short there is refused, named once in the log and kept in a list, so that the program can
// tell the player and need not run on part of its data. A file that is there but holds no element
// is refused the same way; only a missing file reads as an empty document.

// The file's document; null when the file was refused. A missing file reads as an empty document.
std::unique_ptr<TXmlNode> ReadConfigFile(const TString& name);
// The same test for a file whose reader parses it by itself (a string table): false when refused.
bool CheckConfigFile(const TString& name);
// The files refused so far, in the order they were refused, each as the player finds it: a loose
// file's path, or the archive that holds it.
std::vector<TString> RefusedConfigFiles();
void ForgetRefusedConfigFiles();
