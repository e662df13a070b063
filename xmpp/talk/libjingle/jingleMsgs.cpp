// Message records of the API and the client application.

#include "talk/libjingle/jingleMsgs.h"

#include <unistd.h>

#include "fileshare/fileShareClient.h"

ShareData::ShareData(const TJidRecord& jid, const TFileShareManifest& manifest, FileShareClient* client,
                     const char* folder)
    : m_jid(jid), m_manifest(manifest), m_pFileShareClient(client) {
  if (folder != nullptr && folder[0] != '\0') {
    CopyXmppText(folder, m_szFolder, sizeof(m_szFolder));
    return;
  }
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof(cwd)) != nullptr) CopyXmppText(cwd, m_szFolder, sizeof(m_szFolder));
}

ShareData::~ShareData() { delete m_pFileShareClient; }
