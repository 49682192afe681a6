// Install histories: the lists of what a run put on the PC (values, keys, files, folders, destination
// folders, shortcuts), kept as counted values ("NumOfFiles", "File0", ...) under a history key of
// HKEY_LOCAL_MACHINE.
#pragma once

// The history of this run (from) joins the installed history (to): every entry of each list is appended
// to the same list of to, then the from key is deleted. Entries are read through 4096-byte buffers.
// Nothing happens when either key name is empty or from holds no list.
void MergeInstallHistory(const char* from, const char* to);
