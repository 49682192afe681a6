// The command record that travels from pages, objects and command sections to the command engine.
// Plain data; Windows-free.
#pragma once
#include <cstddef>
#include <string>

// Six fixed text fields of 16384 bytes: type and parameters 1 to 5. Unused fields are all zero bytes; a
// field longer than 16383 characters is cut.
struct COMMAND_RECORD {
  static constexpr size_t kFieldSize = 16384;
  char CMD_TYPE[kFieldSize];
  char CMD_PARAM1[kFieldSize];
  char CMD_PARAM2[kFieldSize];
  char CMD_PARAM3[kFieldSize];
  char CMD_PARAM4[kFieldSize];
  char CMD_PARAM5[kFieldSize];

  // Field i: 0 the type, 1..5 the parameters (each its own array: no field is reached through another).
  char* Field(int i) { return const_cast<char*>(static_cast<const COMMAND_RECORD*>(this)->Field(i)); }
  const char* Field(int i) const {
    switch (i) {
      case 1: return CMD_PARAM1;
      case 2: return CMD_PARAM2;
      case 3: return CMD_PARAM3;
      case 4: return CMD_PARAM4;
      case 5: return CMD_PARAM5;
      default: return CMD_TYPE;
    }
  }
};
static_assert(sizeof(COMMAND_RECORD) == 6 * 16384, "six fixed fields");

// Clears every field to zero bytes.
void ClearCommand(COMMAND_RECORD* record);
// Fills the record: each text (null: empty) cut to its field.
void SetCommand(COMMAND_RECORD* record, const char* type, const char* p1 = nullptr, const char* p2 = nullptr,
                const char* p3 = nullptr, const char* p4 = nullptr, const char* p5 = nullptr);

// The texts of a command kept at their own length: what a configured object or a page's Next button holds
// until it posts the command (a record is 96 KB; most objects have no command at all). Each field is cut to
// a record field's length when set.
struct COMMAND_TEXT {
  std::string CMD_TYPE, CMD_PARAM1, CMD_PARAM2, CMD_PARAM3, CMD_PARAM4, CMD_PARAM5;

  // Field i: 0 the type, 1..5 the parameters.
  std::string& Field(int i);
  const std::string& Field(int i) const { return const_cast<COMMAND_TEXT*>(this)->Field(i); }
  // Sets field i to text (null: empty), cut to COMMAND_RECORD::kFieldSize - 1 characters.
  void Set(int i, const char* text);
  // Every field into record (cleared first).
  void ToRecord(COMMAND_RECORD* record) const;
  // Every field of record.
  void FromRecord(const COMMAND_RECORD& record);
};
