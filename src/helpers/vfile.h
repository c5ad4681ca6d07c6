#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/env.h"
#include "platform/xbase/object.h"

// vFile: the system's object over one binary or text file. Typed reads and writes at a byte
// position, line reading, buffered search and counting, and insertion and removal of bytes.
// The user files are read and written with it, and the table dictionary, the alias file and the
// print-format scripts are read line by line with it.
//
// Members (language names): cName (the name as given), hFile (a handle number: 0 before New and
// after Close, -1 when the last open failed), nLen (the length as the object knows it), nBufferLen
// (2048, the block size of Seek, Count, InsBytes and DelBytes), nMode and nError (the Windows
// error code of the last open, 0 = none; 32 when another open's share mode refuses it; a read
// that fails leaves its code here too).
//
// nLen follows what the reads find: a read that answers nothing, or fails, before nLen ends the
// file there (another station made it shorter, or the system reported a size the file does not
// hold), and a read past nLen moves it on (a file that grew, or one of /proc that reports no
// size). So lEoF() always turns true for a reader that goes on reading.
//
// Open modes (nMode): access 0 read only, 1 or 2 read and write; plus a share mode: 0 or 64
// deny none, 16 exclusive, 32 deny write, 48 deny read. The share modes hold between processes
// and between two opens in one process, as on Windows. File names may be Windows-style
// (see NativeFileName in vtoolsdisk.h).
//
// Not thread-safe: one object belongs to one thread.
class vFile : public xbase::Object {
 public:
  explicit vFile(os::Env* env = os::Env::Default());
  ~vFile() override;

  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Opens the file when it exists (position 0, nLen its size); otherwise creates it empty,
  // open for reading and writing, and nLen is 0. A refused open leaves Open() false and the
  // reason in nError.
  void New(std::string_view cFileName, int nMode = 0);
  // Erases the file, then New. When the file cannot be erased (another open holds it) nothing
  // is opened and nError says why, so old content is never taken for a fresh file.
  void Create(std::string_view cFileName, int nMode = 0);
  bool Open() const { return file_ != nullptr; }
  void Close();

  // Moves of the position; a move before the start leaves the position where it was.
  void Skip(int64_t nBytes);
  void GoTo(int64_t nPos);
  void GoTop() { GoTo(0); }
  // To the end; nLen becomes the file's length.
  void GoBottom();
  bool lEoF() const { return position_ >= length_; }
  bool lBoF() const { return position_ == 0; }
  int64_t nRecNo() const { return position_; }

  // Little-endian reads at the position; -1 when the file has too few bytes left (the position
  // then stays).
  int nGetByte();
  int nGetWord();       // signed 16 bits
  int64_t nGetDWord();  // signed 32 bits
  // Two signed 32-bit words, low word first: low + high * 2^32.
  double nGetQWord();
  // nBytes bytes as a text; nothing when fewer are left.
  std::optional<std::string> nGetLong(int64_t nBytes = 8);
  // Up to nLen bytes (fewer at the end of the file).
  std::string cGetStr(int64_t nLen);

  // Writes at the position and moves past what was written; answer the bytes written.
  int PutByte(int nByte);
  int PutWord(int nWord);
  int64_t PutStr(std::string_view cText);
  // Write at the end of the file and add what was written to nLen. AppByte answers the new
  // nLen, AppWord and AppStr the bytes written.
  int64_t AppByte(int nByte);
  int64_t AppWord(int nWord);
  int64_t AppStr(std::string_view cText);

  // The next line: the bytes up to a carriage return or a line feed, which is consumed; a line
  // feed right after a carriage return is consumed with it. At the end of the file, what is
  // left ("" on an empty file or at the end).
  std::string ReadLine();
  // Non-overlapping occurrences of cText in the whole file; the position is kept.
  int64_t Count(std::string_view cText = "\r\n");
  // Finds cText from the position forwards (nDirection 0) or backwards (1, an occurrence that
  // ends at or before the position) and goes to its first byte. nCase 1 compares against the
  // file's bytes in upper case, 2 in lower case (cText is taken as given). When absent the
  // position stays and the answer is false.
  bool Seek(std::string_view cText, int nDirection = 0, int nCase = 0);
  // Insert nLen blanks / remove nLen bytes at the position. The new content is written to a
  // temporary file in the file's folder and renamed over the file in one step, so the file is
  // whole at every moment. Afterwards the file is open again in mode 18 (read and write,
  // exclusive) and the position is where it was (at most the new end). False, with the file
  // unchanged and still open, for a count below 1, for a file opened for reading only, when the
  // temporary file cannot be written, or when another open of the file keeps it from being
  // replaced.
  bool InsBytes(int64_t nLen);
  bool DelBytes(int64_t nLen);

  const std::string& cName() const { return name_; }
  int64_t nLen() const { return length_; }
  int nMode() const { return mode_; }
  int nError() const { return error_; }
  int64_t hFile() const { return handle_; }
  int64_t nBufferLen() const { return buffer_length_; }

 private:
  size_t ReadAt(int64_t offset, std::string& buffer, size_t count);
  int64_t WriteAt(int64_t offset, std::string_view bytes);
  int64_t Append(std::string_view bytes);
  void OpenNative(int mode);
  bool Rewrite(int64_t length, bool insert);

  os::Env* env_;
  std::unique_ptr<os::File> file_;
  std::string name_;
  std::string native_;
  int64_t handle_ = 0;
  int64_t length_ = 0;
  int64_t position_ = 0;
  int64_t buffer_length_ = 2048;
  int mode_ = 0;
  int error_ = 0;
};

// NOEXT(cFile): the text before the first "." of cFile (the whole text without one), trimmed.
std::string NOEXT(std::string_view cFile);

// The Windows error code that matches an OS-layer failure: 2 not found, 32 sharing, 5 access,
// 80 exists, 112 disk full; the OS error number otherwise.
int WindowsErrorCode(const os::Status& status);
