#pragma once

#include "engine/base/string.h"

// The asset index: one global map from lower-case logical name to real path, consulted first by
// every file open, and the set of hidden names that keeps chosen loose files out of it.
// Real paths: a disk path ("assets/config/items.xml", or below the user or common folder),
// "@archive:offset,length" for an archive entry, "&address,length" for a memory block.

// Fills the hidden set from "final.txt" (or "firstpeek.txt" when that setting is enabled) in the
// current folder and scans "assets", then the user and common folders.
void BuildAssetIndex();

// Adds one disk folder tree, mounting its archives first so its loose files win over them.
void ScanAssetFolder(TString folder, TString prefix);

// Enumerates keys beginning with `prefix`: start with an empty cursor; each true result leaves
// the next key in it. Without `recursive`, only the direct contents of a folder prefix.
bool AssetIndexFind(TString prefix, TString* cursor, bool recursive);

bool IsAssetVisible(TString name);

// True for a lower-case key that begins like a name of the player's own folders ("user:",
// "common:", "desktop:") or of the program folder ("::"). Such keys come only from resolving those
// names, never from an archive or a loose asset, which would otherwise stand in for the player's
// files.
bool IsReservedAssetName(const TString& key);

// Registers a memory block under a name so that it opens as a file; a null block removes the
// name. The block must outlive every handle opened on it.
void AssetIndexAdd(TString name, const void* block, int length);

// Direct access for the file layer and the archive mount. Keys are lower-cased by the callers.
TString AssetIndexLookup(const TString& key);
void AssetIndexSet(const TString& key, const TString& realPath);
bool AssetIndexIsHidden(const TString& key);

// Empties the index, the hidden set, the archive table and the list of refused configuration
// files (tests and shutdown).
void AssetIndexReset();
