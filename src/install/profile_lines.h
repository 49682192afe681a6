// The lines of a profile section as the profile reader's GetAllKey gives them ("key = value" with %NAME%
// definitions and @NAME@ messages resolved, or the bare key; $NAME$ variables too when asked), one text per
// line, without GetAllKey's limit of 16384 bytes for the whole list. The item engine reads the item list
// and the parameter lines of an item section through it, so that a long section is cut where it says and
// not lost as a whole.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class CProfileReader;

// Reads the lines of section into out (cleared first). budget > 0: the list is kept to budget bytes the way
// a fixed buffer holds it (each text with its terminator, plus the closing terminator); lines that no longer
// fit are not read and *left (when given) counts them. False when the reader has no file or no such
// section. While the remote-install switch is on: true with no lines (as GetAllKey).
bool ReadSectionLines(CProfileReader& reader, const char* section, bool expandVariables, std::vector<std::string>* out,
                      size_t budget = 0, size_t* left = nullptr);

// The lines as one list: each text terminated, the list ended by an empty text.
std::string JoinEntries(const std::vector<std::string>& lines);
