#include "platform/url_opener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

bool starts_with_nocase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_openable_url(const std::string& url) {
  if (!starts_with_nocase(url, "http://") && !starts_with_nocase(url, "https://")) return false;
  for (char c : url) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool open_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  char program[] = "xdg-open";
  std::string argument = url;
  char* argv[] = {program, argument.data(), nullptr};
  // Fork twice so the browser's launcher is never our child to reap, and
  // exec directly: the URL is one argument, never read by a shell.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    pid_t launcher = fork();
    if (launcher == 0) {
      execvp(program, argv);
      _exit(127);
    }
    _exit(launcher < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
