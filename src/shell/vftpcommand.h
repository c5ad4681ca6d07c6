#pragma once

#include <string>
#include <vector>

#include "platform/xbase/value.h"

// One FTP operation on its own connection (a TFTPFile), with the wait window showing its course
// unless `silent`. Codes: 1 upload, 2 download, 3 whether a file exists, 4 the files of a folder
// matching a mask (`local` the folder, `remote` the mask), 5 delete. The local and remote names
// default to each other; for codes 1 to 3 a single name is a one-element list. Answers: codes 1
// and 2, whether every file went whole; 3 and 5 a logical; 4 a list of names.
//
// The wait window, for codes 1 and 2: titled "ftp://" + server, it tells the connection, the
// search, the size, each block with where from and where to, the end ("¡ Proceso Terminado !")
// or the error ("Error: " + number, the text below, held 1.5 s). Codes 3 to 5 show only the busy
// cursor while connected.
xbase::Value VFTPCOMMAND(int code, const xbase::Value& owner, const std::string& server, const std::string& user,
                         const std::string& password, xbase::Value remote, xbase::Value local, bool silent = false);

bool VFTPUPLOAD(const std::string& server, const xbase::Value& local, const xbase::Value& remote,
                const std::string& user, const std::string& password, bool silent = false);
bool VFTPDOWNLOAD(const std::string& server, const xbase::Value& remote, const xbase::Value& local,
                  const std::string& user, const std::string& password, bool silent = false);
bool VFTPFILE(const std::string& server, const xbase::Value& remote, const std::string& user,
              const std::string& password, bool silent = false);
std::vector<std::string> VFTPDIRECTORY(const std::string& server, const std::string& folder, const std::string& mask,
                                       const std::string& user, const std::string& password, bool silent = false);
bool VFTPDELETE(const std::string& server, const std::string& file, const std::string& user, const std::string& password,
                bool silent = false);

// How long the wait window holds an error before going on (1500 ms; tests shorten it).
void SetFtpErrorPause(int milliseconds);

// Registers VFTPCOMMAND, VFTPUPLOAD, VFTPDOWNLOAD, VFTPFILE, VFTPDIRECTORY and VFTPDELETE by name,
// in the full registry only (they reach the network and write files).
void RegisterFtpFunctions();
