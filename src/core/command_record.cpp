#include "core/command_record.h"

#include <cstring>

#include "core/bounded.h"

void ClearCommand(COMMAND_RECORD* record) {
  if (record) memset(record, 0, sizeof *record);
}

void SetCommand(COMMAND_RECORD* record, const char* type, const char* p1, const char* p2, const char* p3,
                const char* p4, const char* p5) {
  if (!record) return;
  ClearCommand(record);
  const char* texts[6] = {type, p1, p2, p3, p4, p5};
  for (int i = 0; i < 6; ++i) {
    if (texts[i]) bounded::Copy(record->Field(i), COMMAND_RECORD::kFieldSize, texts[i]);
  }
}
