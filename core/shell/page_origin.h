#pragma once
#include <string_view>

// What the shell grants a page by its address. Kept free of GTK and WebKit so that the decisions
// can be checked without a display.
namespace ludara::shell {

// A release embeds its pages; a development build loads the main page from the Vite server too.
enum class PageSource { Embedded, DevServer };

// True for an address of the application's own pages. Only a whole origin followed by its path
// counts, so neither ludara://app.example/ nor a local file passes for the application.
bool isOwnPageAddress(std::string_view uri, PageSource source);

// The camera mirror is the only thing that asks for capture: video alone, from the application's
// own page. Everything else (the microphone through the page, other pages) is refused.
bool allowsCapture(std::string_view pageUri, bool video, bool audio, PageSource source);

}  // namespace ludara::shell
