#pragma once
// The change-message table: every persistent configuration key with the set
// command that announces a change of it and the notification the service
// posts once the change is stored; and the command index built from it.
//
// Both tables are process-wide, filled on the thread that starts the service
// before its application exists, and only read afterwards (no lock).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>

// One row of the change-message table as it is written in code.
struct TCfgKeyMsgRow {
  const char* key;
  const char* setCmd;
  const char* ntf;
};

// The two message names of a key.
struct TCfgKeyMsgNames {
  std::string strSetCmd;
  std::string strNtf;
};

inline constexpr uint32_t kCfgCmdMaxKeys = 4;

// An entry of the command index: one set command and the keys it carries.
struct CfgCmdEntry {
  std::string strSetCmd;
  std::string strNtf;
  uint32_t dwKeyCount = 0;  // 1..4; the first dwKeyCount keys are used
  std::string astrKey[kCfgCmdMaxKeys];
};

// Key -> names, ordered by byte-wise key comparison (created on first use).
using CfgKeyMsgMap = std::map<std::string, TCfgKeyMsgNames>;
CfgKeyMsgMap& CfgKeyMsgTable();
// Set-command name -> entry.
using CfgCmdMap = std::map<std::string, CfgCmdEntry>;
CfgCmdMap& CfgCmdTable();

// The 264 rows in the order they are added.
std::span<const TCfgKeyMsgRow> CfgKeyMsgRows();

// Adds a row unless the key has one already (the first row stays). False
// when the key was present or an argument is null.
bool AddCfgChangeMsg(const char* key, const char* setCmd, const char* ntf);
// Fills CfgKeyMsgTable with every row of CfgKeyMsgRows().
void BuildCfgKeyMsgTable();
// Empties CfgCmdTable and fills it from CfgKeyMsgTable in key order, one key
// per entry; a set-command name already present keeps its first entry.
void BuildCfgCmdTable();
// The names of a key; null when the key has no row.
const TCfgKeyMsgNames* FindCfgKeyMsg(const std::string& key);
// The entry of a set command; null when the name is not in the index.
const CfgCmdEntry* FindCfgCmd(const std::string& setCmd);
// Empties both tables.
void ClearCfgTables();
