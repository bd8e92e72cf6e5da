#include "script/lib/system_lib.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "script/api.h"

namespace {

// Scripts write paths with either separator (the string library inserts
// backslashes); the system takes only slashes.
std::string NativePath(const char* a_path) {
  std::string p(a_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool IsDirectory(const std::string& a_path) {
  struct stat st;
  return stat(a_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a file for reading, where the machine's host finds it; a folder
// does not count as one (Linux opens them).
FILE* OpenForReading(gmThread* a_thread, std::string a_path, const char* a_mode) {
  gmFindFileToRead(a_thread->GetMachine(), a_path);
  FILE* f = std::fopen(a_path.c_str(), a_mode);
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// ------------------------------------------------------------- natives

struct gmFile {
  FILE* m_fp = nullptr;
  void Close() {
    if (m_fp) std::fclose(m_fp);
    m_fp = nullptr;
  }
};

// Attribute bits of a found entry, named after the letters scripts ask for.
enum : uint32_t {
  ATTR_ARCHIVE = 1,     // 'a': a regular file
  ATTR_COMPRESSED = 2,  // 'c': never on POSIX
  ATTR_DIRECTORY = 4,   // 'd'
  ATTR_HIDDEN = 8,      // 'h': a name starting with a dot (not . or ..)
  ATTR_READONLY = 16,   // 'r': the owner may not write
  ATTR_SYSTEM = 32,     // 's': a device, pipe or socket
};

struct gmFindEntry {
  std::string m_name;
  int32_t m_size;
  uint32_t m_attributes;
};

// The matches of one search, read when it starts and handed out in name order.
struct gmFileFind {
  std::vector<gmFindEntry> m_entries;
  size_t m_next = 0;
  gmFindEntry m_current;
};

struct gmFileInfo {
  int32_t m_creationTime;
  int32_t m_accessedTime;
  int32_t m_modifiedTime;
  int32_t m_size;
};

// The wildcards of a search pattern: * any run of bytes, ? any one byte;
// every other byte stands for itself.
bool WildcardMatch(const char* a_pattern, const char* a_name) {
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*a_name) {
    if (*a_pattern == '*') {
      starP = ++a_pattern;
      starN = a_name;
    } else if (*a_pattern == '?' || *a_pattern == *a_name) {
      ++a_pattern;
      ++a_name;
    } else if (starP) {
      a_pattern = starP;
      a_name = ++starN;
    } else {
      return false;
    }
  }
  while (*a_pattern == '*') ++a_pattern;
  return *a_pattern == 0;
}

uint32_t AttributesOf(const std::string& a_name, const struct stat& a_st) {
  uint32_t a = 0;
  if (S_ISDIR(a_st.st_mode)) a |= ATTR_DIRECTORY;
  if (S_ISREG(a_st.st_mode)) a |= ATTR_ARCHIVE;
  if (S_ISCHR(a_st.st_mode) || S_ISBLK(a_st.st_mode) || S_ISFIFO(a_st.st_mode) || S_ISSOCK(a_st.st_mode))
    a |= ATTR_SYSTEM;
  if (a_name.size() > 1 && a_name[0] == '.' && a_name != "..") a |= ATTR_HIDDEN;
  if (!(a_st.st_mode & S_IWUSR)) a |= ATTR_READONLY;
  return a;
}

// ----------------------------------------------------------- "system"

int Sys_Exec(gmThread* a_thread) {
  const int n = a_thread->GetNumParams();
  if (n == 0) {
    a_thread->PushInt(-1);
    return GM_OK;
  }
  std::string command;
  char buffer[256];
  for (int i = 0; i < n; ++i) {
    command += gmDisplayText(a_thread->GetMachine(), a_thread->Param(i), buffer, sizeof buffer);
    command += ' ';
  }
  std::fflush(nullptr);  // what was printed so far comes before the command's output
  const int status = std::system(command.c_str());
  // The command's exit code, as the command processor reports it elsewhere.
  a_thread->PushInt(status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return GM_OK;
}

// DoFile(path[, flag]): the int flag is checked, never used.
int Sys_DoFile(gmThread* a_thread) {
  const char* path;
  int flag;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &path)) return GM_EXCEPTION;
  if (!gmOptInt(a_thread, 1, &flag, 0)) return GM_EXCEPTION;
  // 0 also when the embedder runs no files.
  const int id = gmRunScriptFile(a_thread->GetMachine(), NativePath(path).c_str());
  if (id == 0) return GM_EXCEPTION;
  a_thread->PushInt(id);
  return GM_OK;
}

int Sys_SaveTableToFile(gmThread* a_thread) {
  gmTableObject* table;
  const char* path;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckTable(a_thread, 0, &table) || !gmCheckString(a_thread, 1, &path)) {
    return GM_EXCEPTION;
  }
  a_thread->PushInt(gmSaveTableToScriptFile(a_thread->GetMachine(), table, NativePath(path).c_str()));
  return GM_OK;
}

int Sys_File(gmThread* a_thread) {
  gmPushNewUser(a_thread, new gmFile);
  return GM_OK;
}

int Sys_FileExists(gmThread* a_thread) {
  const char* path;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &path)) return GM_EXCEPTION;
  FILE* f = OpenForReading(a_thread, NativePath(path), "rb");
  if (f) std::fclose(f);
  a_thread->PushInt(f ? 1 : 0);
  return GM_OK;
}

int Sys_FileFindFirst(gmThread* a_thread) {
  const char* path;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &path)) return GM_EXCEPTION;
  const std::string pattern = NativePath(path);
  const size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
  std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (namePattern == "*.*") namePattern = "*";  // every name, as on the system the scripts come from
  if (namePattern.empty()) return GM_OK;

  DIR* dir = opendir(folder.c_str());
  if (!dir) return GM_OK;
  gmFileFind* find = new gmFileFind;
  while (const dirent* e = readdir(dir)) {
    if (!WildcardMatch(namePattern.c_str(), e->d_name)) continue;
    const std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
    // A folder has no size of its own to report (st_size is its listing's).
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    find->m_entries.push_back({e->d_name, int32_t(uint32_t(size)), AttributesOf(e->d_name, st)});
  }
  closedir(dir);
  if (find->m_entries.empty()) {
    delete find;
    return GM_OK;  // null
  }
  std::sort(find->m_entries.begin(), find->m_entries.end(),
            [](const gmFindEntry& a, const gmFindEntry& b) { return a.m_name < b.m_name; });
  find->m_current = find->m_entries[0];
  find->m_next = 1;
  gmPushNewUser(a_thread, find);
  return GM_OK;
}

// FileFindNext(search): the search again at its next entry; null at its end
// or for any other value.
int Sys_FileFindNext(gmThread* a_thread) {
  if (!gmCheckNumParams(a_thread, 1)) return GM_EXCEPTION;
  gmFileFind* find = gmUserValue<gmFileFind>(a_thread, a_thread->Param(0));
  if (!find || find->m_next >= find->m_entries.size()) return GM_OK;  // null
  find->m_current = find->m_entries[find->m_next++];
  a_thread->Push(a_thread->Param(0));
  return GM_OK;
}

int Sys_FileInfo(gmThread* a_thread) {
  const char* name;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &name)) return GM_EXCEPTION;
  const std::string path = NativePath(name);
  FILE* f = OpenForReading(a_thread, path, "rb");
  if (!f) return GM_OK;  // null
  struct stat st;
  const bool ok = fstat(fileno(f), &st) == 0;
  std::fclose(f);
  if (!ok) return GM_OK;
  gmFileInfo* info = new gmFileInfo;
  // Creation time: the birth time where the file system keeps one, else the
  // last status change, the nearest POSIX has.
  int64_t created = st.st_ctime;
#ifdef STATX_BTIME
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    created = sx.stx_btime.tv_sec;
#endif
  info->m_creationTime = int32_t(created);
  info->m_accessedTime = int32_t(st.st_atime);
  info->m_modifiedTime = int32_t(st.st_mtime);
  info->m_size = int32_t(uint32_t(uint64_t(st.st_size)));
  gmPushNewUser(a_thread, info);
  return GM_OK;
}

int Sys_CreateFolder(gmThread* a_thread) {
  const char* name;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &name)) return GM_EXCEPTION;
  const std::string path = NativePath(name);
  if (mkdir(path.c_str(), 0777) == 0) {
    a_thread->PushInt(1);
  } else {
    a_thread->PushInt(IsDirectory(path) ? 2 : 0);
  }
  return GM_OK;
}

// Removes everything inside a folder, then the folder. A file that cannot be
// removed is reported and the rest goes on. Links are removed, never followed.
bool RemoveTree(const std::string& a_folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(a_folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  for (const std::string& name : names) {
    const std::string path = a_folder + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // A folder without write permission keeps its entries: make it writable first.
      if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(path.c_str(), st.st_mode | S_IRWXU);
      RemoveTree(path);
      continue;
    }
    // Read-only files are made writable first.
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) chmod(path.c_str(), st.st_mode | S_IWUSR);
    if (unlink(path.c_str()) != 0) std::printf("\nDeleteFile() returned '%d'..\n", errno);
  }
  return rmdir(a_folder.c_str()) == 0;
}

// True when the path's last component (trailing slashes aside) is "." or
// "..": deleting it would take the folder it names from inside, as rm refuses.
bool NamesDotFolder(const std::string& a_path) {
  size_t end = a_path.find_last_not_of('/');
  if (end == std::string::npos) return false;
  const size_t slash = a_path.rfind('/', end);
  const std::string last = a_path.substr(slash == std::string::npos ? 0 : slash + 1,
                                         end - (slash == std::string::npos ? 0 : slash + 1) + 1);
  return last == "." || last == "..";
}

int Sys_DeleteFolder(gmThread* a_thread) {
  const char* name;
  int recursive;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &name)) return GM_EXCEPTION;
  if (!gmOptInt(a_thread, 1, &recursive, 0)) return GM_EXCEPTION;
  const std::string path = NativePath(name);
  if (path.size() > 259 || NamesDotFolder(path)) {
    a_thread->PushInt(0);
    return GM_OK;
  }
  struct stat st;
  bool ok = false;
  // Only a real folder: a link to one is not followed into.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    ok = recursive ? RemoveTree(path) : rmdir(path.c_str()) == 0;
  }
  std::fflush(stdout);
  a_thread->PushInt(ok ? 1 : 0);
  return GM_OK;
}

int Sys_Time(gmThread* a_thread) {
  a_thread->PushInt(int32_t(std::time(nullptr)));
  return GM_OK;
}

// FormatTime([when, format]): when -1 is now.
int Sys_FormatTime(gmThread* a_thread) {
  int when;
  const char* format;
  if (!gmOptInt(a_thread, 0, &when, -1) || !gmOptString(a_thread, 1, &format, "%A %d %B %Y, %I:%M:%S %p")) {
    return GM_EXCEPTION;
  }
  const time_t t = when == -1 ? std::time(nullptr) : time_t(when);
  char buffer[256];
  buffer[0] = 0;
  struct tm local;
  if (localtime_r(&t, &local)) {
    // An empty result (or one longer than 255 characters) gives the empty text.
    if (std::strftime(buffer, sizeof buffer, format, &local) == 0) buffer[0] = 0;
  }
  a_thread->PushNewString(buffer);
  return GM_OK;
}

const gmFunctionEntry kSystemLibrary[] = {
    {"Exec", Sys_Exec, nullptr},
    {"DoFile", Sys_DoFile, nullptr},
    {"SaveTableToFile", Sys_SaveTableToFile, nullptr},
    {"File", Sys_File, nullptr},
    {"FileExists", Sys_FileExists, nullptr},
    {"FileFindFirst", Sys_FileFindFirst, nullptr},
    {"FileFindNext", Sys_FileFindNext, nullptr},
    {"FileInfo", Sys_FileInfo, nullptr},
    {"CreateFolder", Sys_CreateFolder, nullptr},
    {"DeleteFolder", Sys_DeleteFolder, nullptr},
    {"Time", Sys_Time, nullptr},
    {"FormatTime", Sys_FormatTime, nullptr},
};
static_assert(sizeof(kSystemLibrary) / sizeof(kSystemLibrary[0]) == 12, "the system library has 12 functions");

// --------------------------------------------------------------- "file"

// The methods that take parameters check them before `this`.
int OpenFile(gmThread* a_thread, bool a_text) {
  const char* name;
  int read;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &name)) return GM_EXCEPTION;
  if (!gmOptInt(a_thread, 1, &read, 1)) return GM_EXCEPTION;
  gmFile* file = gmSelf<gmFile>(a_thread);
  if (!file) return GM_EXCEPTION;
  file->Close();
  const std::string path = NativePath(name);
  if (read) {
    file->m_fp = OpenForReading(a_thread, path, a_text ? "r" : "rb");
  } else {
    file->m_fp = std::fopen(path.c_str(), a_text ? "w" : "wb");
  }
  a_thread->PushInt(file->m_fp ? 1 : 0);
  return GM_OK;
}

int File_Open(gmThread* a_thread) { return OpenFile(a_thread, false); }
int File_OpenText(gmThread* a_thread) { return OpenFile(a_thread, true); }

int File_Close(gmThread*, gmFile* a_file) {
  a_file->Close();
  return GM_OK;
}

int File_IsOpen(gmThread* a_thread, gmFile* a_file) {
  a_thread->PushInt(a_file->m_fp ? 1 : 0);
  return GM_OK;
}

int File_Seek(gmThread* a_thread) {
  int offset, origin;
  if (!gmCheckNumParams(a_thread, 2) || !gmCheckInt(a_thread, 0, &offset) || !gmCheckInt(a_thread, 1, &origin)) {
    return GM_EXCEPTION;
  }
  gmFile* file = gmSelf<gmFile>(a_thread);
  if (!file) return GM_EXCEPTION;
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return GM_EXCEPTION;
  a_thread->PushInt(file->m_fp && std::fseek(file->m_fp, offset, kOrigins[origin]) == 0 ? 1 : 0);
  return GM_OK;
}

int File_Tell(gmThread* a_thread, gmFile* a_file) {
  a_thread->PushInt(a_file->m_fp ? int(std::ftell(a_file->m_fp)) : -1);
  return GM_OK;
}

int File_ReadLine(gmThread* a_thread) {
  int keep;
  if (!gmOptInt(a_thread, 0, &keep, 0)) return GM_EXCEPTION;
  gmFile* file = gmSelf<gmFile>(a_thread);
  if (!file) return GM_EXCEPTION;
  if (!file->m_fp) return GM_OK;  // null
  char line[1024];
  int n = 0;
  while (n < 1023) {
    const int c = std::getc(file->m_fp);
    if (c == EOF) break;
    line[n++] = char(c);
    if (c == '\n') break;
  }
  if (n == 0) return GM_OK;  // end of file: null
  // Only a newline is dropped: a line cut at 1023 bytes, or the last line of
  // a file without a final newline, keeps all its bytes.
  if (!keep && line[n - 1] == '\n') --n;
  a_thread->PushNewString(line, n);
  return GM_OK;
}

int File_ReadChar(gmThread* a_thread, gmFile* a_file) {
  if (!a_file->m_fp) return GM_OK;
  const int c = std::getc(a_file->m_fp);
  if (c != EOF) a_thread->PushInt(c);
  return GM_OK;
}

int File_WriteString(gmThread* a_thread) {
  gmStringObject* s;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckString(a_thread, 0, &s)) return GM_EXCEPTION;
  gmFile* file = gmSelf<gmFile>(a_thread);
  if (!file) return GM_EXCEPTION;
  if (!file->m_fp) return GM_OK;
  const size_t len = size_t(s->GetLength());
  if (std::fwrite(s->GetString(), 1, len, file->m_fp) == len) a_thread->PushInt(1);
  return GM_OK;
}

int File_WriteChar(gmThread* a_thread) {
  int ch;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &ch)) return GM_EXCEPTION;
  gmFile* file = gmSelf<gmFile>(a_thread);
  if (!file) return GM_EXCEPTION;
  if (!file->m_fp) return GM_OK;
  const int c = std::fputc(ch, file->m_fp);
  if (c != EOF) a_thread->PushInt(c);
  return GM_OK;
}

const gmFunctionEntry kFileMethods[] = {
    {"Open", File_Open, nullptr},
    {"OpenText", File_OpenText, nullptr},
    {"Close", gmMethod<gmFile, File_Close>, nullptr},
    {"IsOpen", gmMethod<gmFile, File_IsOpen>, nullptr},
    {"Seek", File_Seek, nullptr},
    {"Tell", gmMethod<gmFile, File_Tell>, nullptr},
    {"ReadLine", File_ReadLine, nullptr},
    {"ReadChar", gmMethod<gmFile, File_ReadChar>, nullptr},
    {"WriteString", File_WriteString, nullptr},
    {"WriteChar", File_WriteChar, nullptr},
};

bool MemberIs(const gmVariable& a_name, const char* a_text) {
  return a_name.m_type == GM_STRING && std::strcmp(a_name.GetStringObject()->GetString(), a_text) == 0;
}

// The SEEK_* constants, readable only while a file is open.
void File_GetDot(gmThread* a_thread, gmVariable* a_operands) {
  const gmFile* file = gmUserValue<gmFile>(a_thread, a_operands[0]);
  const gmVariable& name = a_operands[1];
  a_operands[0].SetNull();
  if (!file || !file->m_fp) return;
  if (MemberIs(name, "SEEK_SET")) a_operands[0].SetInt(0);
  if (MemberIs(name, "SEEK_CUR")) a_operands[0].SetInt(1);
  if (MemberIs(name, "SEEK_END")) a_operands[0].SetInt(2);
}

void File_Destruct(gmMachine*, gmUserObject* a_object) {
  gmFile* file = static_cast<gmFile*>(a_object->m_user);
  if (file) file->Close();
  delete file;
  a_object->m_user = nullptr;
}

// ----------------------------------------------------------- "fileFind"

int Find_GetAttribute(gmThread* a_thread) {
  int letter;
  if (!gmCheckNumParams(a_thread, 1) || !gmCheckInt(a_thread, 0, &letter)) return GM_EXCEPTION;
  const gmFileFind* find = gmSelf<gmFileFind>(a_thread);
  if (!find) return GM_EXCEPTION;
  uint32_t bit = 0;
  switch (letter) {
    case 'a': bit = ATTR_ARCHIVE; break;
    case 'c': bit = ATTR_COMPRESSED; break;
    case 'd': bit = ATTR_DIRECTORY; break;
    case 'h': bit = ATTR_HIDDEN; break;
    case 'r': bit = ATTR_READONLY; break;
    case 's': bit = ATTR_SYSTEM; break;
    default: break;
  }
  a_thread->PushInt((find->m_current.m_attributes & bit) ? 1 : 0);
  return GM_OK;
}

const gmFunctionEntry kFileFindMethods[] = {{"GetAttribute", Find_GetAttribute, nullptr}};

void Find_GetDot(gmThread* a_thread, gmVariable* a_operands) {
  const gmFileFind* find = gmUserValue<gmFileFind>(a_thread, a_operands[0]);
  const gmVariable& name = a_operands[1];
  if (find && MemberIs(name, "filename")) {
    const std::string& n = find->m_current.m_name;
    a_operands[0] = gmVariable::String(gmNewString(a_thread->GetMachine(), n.c_str(), int(n.size())));
  } else if (find && MemberIs(name, "size")) {
    a_operands[0].SetInt(find->m_current.m_size);
  } else {
    a_operands[0].SetNull();
  }
}

void Find_Destruct(gmMachine*, gmUserObject* a_object) {
  delete static_cast<gmFileFind*>(a_object->m_user);
  a_object->m_user = nullptr;
}

// ----------------------------------------------------------- "fileInfo"

void Info_GetDot(gmThread* a_thread, gmVariable* a_operands) {
  const gmFileInfo* info = gmUserValue<gmFileInfo>(a_thread, a_operands[0]);
  const gmVariable& name = a_operands[1];
  a_operands[0].SetNull();
  if (!info) return;
  if (MemberIs(name, "creationTime")) a_operands[0].SetInt(info->m_creationTime);
  if (MemberIs(name, "accessedTime")) a_operands[0].SetInt(info->m_accessedTime);
  if (MemberIs(name, "modifiedTime")) a_operands[0].SetInt(info->m_modifiedTime);
  if (MemberIs(name, "size")) a_operands[0].SetInt(info->m_size);
}

void Info_Destruct(gmMachine*, gmUserObject* a_object) {
  delete static_cast<gmFileInfo*>(a_object->m_user);
  a_object->m_user = nullptr;
}

// The three types: none has a constructor global (system.File, FileFindFirst
// and FileInfo make them), and their data are read as members.
const gmOperatorEntry kFileOperators[] = {{GM_OP_GETDOT, File_GetDot}};
const gmUserTypeDef kFileType = {
    "file", nullptr, kFileMethods, gmCountOf(kFileMethods), kFileOperators, gmCountOf(kFileOperators),
    nullptr, File_Destruct, nullptr,
};
const gmOperatorEntry kFileFindOperators[] = {{GM_OP_GETDOT, Find_GetDot}};
const gmUserTypeDef kFileFindType = {
    "fileFind", nullptr, kFileFindMethods, gmCountOf(kFileFindMethods), kFileFindOperators,
    gmCountOf(kFileFindOperators), nullptr, Find_Destruct, nullptr,
};
const gmOperatorEntry kFileInfoOperators[] = {{GM_OP_GETDOT, Info_GetDot}};
const gmUserTypeDef kFileInfoType = {
    "fileInfo", nullptr, nullptr, 0, kFileInfoOperators, gmCountOf(kFileInfoOperators), nullptr, Info_Destruct, nullptr,
};

}  // namespace

void gmRegisterSystemLibrary(gmMachine* a_machine) {
  gmAddLibrary(a_machine, "system", kSystemLibrary);
  gmRegisterUserType<gmFile>(a_machine, kFileType);
  gmRegisterUserType<gmFileFind>(a_machine, kFileFindType);
  gmRegisterUserType<gmFileInfo>(a_machine, kFileInfoType);
}
