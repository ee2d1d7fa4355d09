/*
 * is_openable_url accepts only http and https addresses in either letter case, refusing other
 * schemes, a leading dash, spaces, line breaks, empty strings and a bare scheme.
 */
#include <gtest/gtest.h>

#include "platform/url_opener.h"

namespace {

TEST(UrlOpener, OnlyWebAddressesAreHandedOn) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"http://example.com/", true},  {"HTTPS://example.com/a?b=c", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {"-http://x", false},                {"http://a b", false},
      {"https://x\n--y", false},      {"", false},                         {"http:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::is_openable_url(c.url), c.openable) << c.url;
}

}  // namespace
