/*
 * Fills fixed-size command records from texts and converts between them and the string-held
 * COMMAND_TEXT.
 */
#include "core/command_record.h"

#include <cstring>

#include "core/bounded.h"

void ClearCommand(COMMAND_RECORD* record) {
  if (record) memset(record, 0, sizeof *record);
}

void SetCommand(COMMAND_RECORD* record, const char* type, const char* p1, const char* p2, const char* p3,
                const char* p4, const char* p5) {
  if (!record) return;
  // Clearing first leaves fields without a text as zeros, not as remains of an earlier command.
  ClearCommand(record);
  const char* texts[6] = {type, p1, p2, p3, p4, p5};
  for (int i = 0; i < 6; ++i) {
    if (texts[i]) bounded::Copy(record->Field(i), COMMAND_RECORD::kFieldSize, texts[i]);
  }
}

std::string& COMMAND_TEXT::Field(int i) {
  // Any index outside 1..5 maps to the type field.
  switch (i) {
    case 1: return CMD_PARAM1;
    case 2: return CMD_PARAM2;
    case 3: return CMD_PARAM3;
    case 4: return CMD_PARAM4;
    case 5: return CMD_PARAM5;
    default: return CMD_TYPE;
  }
}

void COMMAND_TEXT::Set(int i, const char* text) {
  std::string& f = Field(i);
  f.assign(text ? text : "");
  // Cut to 16383 characters, so ToRecord can copy the whole text into a 16384-byte field with its
  // terminator.
  if (f.size() > COMMAND_RECORD::kFieldSize - 1) f.resize(COMMAND_RECORD::kFieldSize - 1);
}

void COMMAND_TEXT::ToRecord(COMMAND_RECORD* record) const {
  if (!record) return;
  SetCommand(record, CMD_TYPE.c_str(), CMD_PARAM1.c_str(), CMD_PARAM2.c_str(), CMD_PARAM3.c_str(),
             CMD_PARAM4.c_str(), CMD_PARAM5.c_str());
}

void COMMAND_TEXT::FromRecord(const COMMAND_RECORD& record) {
  // Each record field is read as a terminated string.
  for (int i = 0; i < 6; ++i) Set(i, record.Field(i));
}
