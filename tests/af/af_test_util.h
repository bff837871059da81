/* af_test_util.h: helpers shared by the library's tests: capture of the
 * texts reported through AF_Error and AF_Warning, and small curve makers. */
#ifndef ZT_TESTS_AF_TEST_UTIL_H
#define ZT_TESTS_AF_TEST_UTIL_H

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "af/af.h"

struct AfMessage {
  int is_warning;
  std::string file;
  int line;
  std::string text;
};

/* While alive, records every report of the library as its formatted text.
 * Installs the library's message observer and restores the previous one. */
class MessageCapture {
 public:
  MessageCapture() {
    s_active = this;
    previous_ = AF_SetMessageObserver(&MessageCapture::Observe);
  }
  ~MessageCapture() {
    AF_SetMessageObserver(previous_);
    s_active = nullptr;
  }
  const std::vector<AfMessage> &messages() const { return messages_; }
  size_t errors() const { return Count(0); }
  size_t warnings() const { return Count(1); }
  /* True when some error or warning text equals text exactly. */
  bool Has(const std::string &text) const {
    for (const AfMessage &m : messages_)
      if (m.text == text) return true;
    return false;
  }
  std::string Last() const {
    return messages_.empty() ? std::string() : messages_.back().text;
  }
  std::string All() const {
    std::string s;
    for (const AfMessage &m : messages_) s += m.text + "\n";
    return s;
  }
  void Clear() { messages_.clear(); }

 private:
  size_t Count(int w) const {
    size_t n = 0;
    for (const AfMessage &m : messages_) n += (m.is_warning == w);
    return n;
  }
  static void Observe(int is_warning, const char *file, int line,
                      const char *message, va_list args) {
    if (!s_active) return;
    char buf[4096];
    vsnprintf(buf, sizeof buf, message, args);
    s_active->messages_.push_back({is_warning, file ? file : "", line, buf});
  }
  static inline MessageCapture *s_active = nullptr;
  AF_MESSAGE_OBSERVER previous_ = nullptr;
  std::vector<AfMessage> messages_;
};

/* The file name part of a reporting source path. */
inline std::string BaseName(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#endif
