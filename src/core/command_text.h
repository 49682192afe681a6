// The text rules of commands and pages: command lines of command sections, registry lines, the page text of
// a navigation ("NAME - parameter"), the item filter of pages (ITEM_TYPE) and the command keys of object
// sections. Windows-free; what they read comes from the CD.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/command_record.h"

namespace command_text {

// One line of a command section (or an action text) split into a record: the type is the text before the
// first '=' trimmed of spaces and tabs; the rest is split at commas, empty fields are dropped, each field
// is trimmed of spaces and tabs and becomes parameters 1 to 3. A line without '=' is a type without
// parameters. The record is cleared first; texts are cut to their fields. Returns the number of
// parameters (0..3); fields beyond the third are dropped (*dropped tells how many, when given).
int SplitCommandLine(const char* line, COMMAND_RECORD* out, int* dropped = nullptr);

// A registry line VALUE = type, name, data split into its three trimmed fields: the data is the whole rest
// of the line after the second comma (it may hold commas). False when there is no name.
bool SplitRegistryValue(const char* value, char* type, size_t typeSize, char* name, size_t nameSize, char* data,
                        size_t dataSize);

// The page text of a navigation: "NAME - parameter" gives the name (before the first '-', without spaces,
// tabs and double quotes at its ends) and the parameter (after it, without spaces and tabs); a text
// without '-' is a name without parameter.
void SplitPageText(const char* text, std::string* name, std::string* parameter);

// The item filter of a page from its ITEM_TYPE value, tested for substrings without regard to case:
// selection (low 4 bits) "NORMAL" 0, else "NOT_INST" 2, else "INST" 1, else "ALL" 3; check state "UNCHK"
// +0x10, else "CHK" +0x20; install type "TYPE_INST" +0, else "TYPE_UNIN" +0x100, else "TYPE_REIN" +0x200.
// A null value gives 0.
uint32_t ParseItemType(const char* value);

// The command parameter an object-section key names: "CMD_PARAM1" .. "CMD_PARAM5" give 1..5, and with the
// ".64" suffix the same with *only64 set (that value applies on 64-bit Windows only). Any other key (keys
// are compared as given: callers upper-case them) gives 0.
int CommandParamOfKey(const char* key, bool* only64);

}  // namespace command_text
