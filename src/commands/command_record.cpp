/*
 * Fills a command record from one profile section: CMD_TYPE, then CMD_PARAM1 up to CMD_PARAMn,
 * each copied within the field size.
 */
#include "commands/command_record.h"

#include <memory>
#include <new>

#include "core/bounded.h"
#include "profile/profile.h"

bool ReadCommandRecord(CProfileReader& reader, const char* section, int lastParam, COMMAND_RECORD* record) {
  if (!record) return false;
  // Cleared first, so keys missing from the section leave their fields empty.
  ClearCommand(record);
  std::unique_ptr<char[]> value(new (std::nothrow) char[CProfileReader::kValueSize]());
  if (!value || !section) return false;
  bool hasType = reader.GetString(section, "CMD_TYPE", value.get(), true);
  if (hasType) bounded::Copy(record->CMD_TYPE, COMMAND_RECORD::kFieldSize, value.get());
  // Capped because the record holds five parameter fields.
  if (lastParam > 5) lastParam = 5;
  for (int i = 1; i <= lastParam; ++i) {
    char key[16];
    bounded::Format(key, sizeof key, "CMD_PARAM%d", i);
    value[0] = 0;
    if (reader.GetString(section, key, value.get(), true))
      bounded::Copy(record->Field(i), COMMAND_RECORD::kFieldSize, value.get());
  }
  // Parameters are read even without CMD_TYPE, but the result is still false.
  return hasType;
}
