/*
 * Reads and writes whole files through POSIX calls and turns errno into a message naming the path.
 * On failure errno is copied before later cleanup calls can overwrite it. Regular output goes
 * through a temporary file and a rename; devices and pipes are written directly.
 */
#include "tools/gm/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Reason(const char* a_what, const std::string& a_path, int a_errno) {
  return std::string(a_what) + " " + a_path + ": " + std::strerror(a_errno);
}

// write may take fewer bytes than asked: if 4 of 10 go out, the next call sends 6 from offset 4.
bool WriteAll(int a_fd, const std::string& a_bytes) {
  size_t done = 0;
  while (done < a_bytes.size()) {
    const ssize_t n = ::write(a_fd, a_bytes.data() + done, a_bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so one is supplied for the caller's message.
      if (n == 0) errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& a_path, std::string* a_out, std::string* a_error) {
  const int fd = ::open(a_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *a_error = Reason("cannot read", a_path, errno);
    return false;
  }
  // Opening a directory read-only succeeds, so it has to be recognised here.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    *a_error = Reason("cannot read", a_path, e);
    return false;
  }
  // Earlier failures leave *a_out untouched; a read error after this point leaves it partly
  // filled.
  a_out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      *a_error = Reason("cannot read", a_path, e);
      return false;
    }
    if (n == 0) break;
    a_out->append(buffer, size_t(n));
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(const std::string& a_path, const std::string& a_bytes, std::string* a_error) {
  struct stat st;
  const bool exists = ::stat(a_path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *a_error = Reason("cannot write", a_path, EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // Renaming over a device or pipe would replace it: write in place.
    const int fd = ::open(a_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || !WriteAll(fd, a_bytes) || ::close(fd) != 0) {
      const int e = errno;
      *a_error = Reason("cannot write", a_path, e);
      return false;
    }
    return true;
  }
  // The same folder means the same file system, which rename requires.
  std::string temp = a_path + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    *a_error = Reason("cannot write", a_path, errno);
    return false;
  }
  // mkstemp makes the file private: the output gets the usual mode instead.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // An existing file keeps its permission bits; a new one under umask 022 gets 0644.
  const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~mask);
  // The data is synced before the rename, so the final name never refers to unsynced content.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, a_bytes) && ::fsync(fd) == 0;
  int e = errno;
  // A close error counts only if nothing failed before, which keeps the first reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(temp.c_str(), a_path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    *a_error = Reason("cannot write", a_path, e);
  }
  return ok;
}

// Links and different spellings of one path match; a path that does not exist yet matches nothing.
bool SameFile(const std::string& a_a, const std::string& a_b) {
  struct stat sa, sb;
  return ::stat(a_a.c_str(), &sa) == 0 && ::stat(a_b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}
