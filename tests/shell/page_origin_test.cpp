/*
 * Checks the rule for granting a page the camera: the request is for video without audio, and the
 * address belongs to the app's own origin or, with PageSource::DevServer, to the dev server. One
 * table covers the rule, with each row changing the address, the media or the source.
 */
#include "core/shell/page_origin.h"

#include <gtest/gtest.h>

namespace ludara::shell {
namespace {

struct CaptureCase {
  const char* name;
  const char* pageUri;
  bool video;
  bool audio;
  // Decides whether the dev server's address counts; the app's own page is accepted with either
  // value.
  PageSource source;
  bool allowed;
};

TEST(CapturePermission, GrantsTheCameraToTheOwnPageAlone) {
  constexpr auto kEmbedded = PageSource::Embedded;
  constexpr auto kDev = PageSource::DevServer;
  const CaptureCase cases[] = {
      {"own page, video", "ludara://app/index.html", true, false, kEmbedded, true},
      {"own page with a route, video", "ludara://app/index.html#/play/unit-1", true, false, kEmbedded, true},
      {"own page, audio", "ludara://app/index.html", false, true, kEmbedded, false},
      {"own page, audio and video", "ludara://app/index.html", true, true, kEmbedded, false},
      {"own page, neither", "ludara://app/index.html", false, false, kEmbedded, false},
      {"another origin", "https://example.com/index.html", true, false, kEmbedded, false},
      {"origin that extends ours", "ludara://app.example.com/index.html", true, false, kEmbedded, false},
      {"our origin without a path", "ludara://app", true, false, kEmbedded, false},
      {"our scheme, another host", "ludara://other/index.html", true, false, kEmbedded, false},
      {"local file", "file:///usr/share/ludara/index.html", true, false, kEmbedded, false},
      {"our origin inside a file path", "file:///tmp/ludara://app/index.html", true, false, kEmbedded, false},
      {"empty address", "", true, false, kEmbedded, false},
      {"blank page", "about:blank", true, false, kEmbedded, false},
      {"dev server in a release", "http://localhost:5183/index.html", true, false, kEmbedded, false},
      {"dev server in a dev build", "http://localhost:5183/index.html", true, false, kDev, true},
      {"dev server, audio", "http://localhost:5183/index.html", false, true, kDev, false},
      {"another local port in a dev build", "http://localhost:51830/index.html", true, false, kDev, false},
      {"another host in a dev build", "http://example.com/index.html", true, false, kDev, false},
      {"own page in a dev build", "ludara://app/index.html", true, false, kDev, true},
  };
  for (const auto& c : cases) {
    // A mismatch does not end the loop, so one run reports every failing row by name.
    EXPECT_EQ(allowsCapture(c.pageUri, c.video, c.audio, c.source), c.allowed) << c.name;
  }
}

}  // namespace
}  // namespace ludara::shell
