#pragma once
#include <string>

#include "service/store.h"

namespace ludara::server {

// How long a link on which a student chooses the password stays good.
inline constexpr int kPasswordLinkDays = 3;
// The page the link opens, under the service's public address.
inline constexpr const char* kPasswordPath = "/account/password";

// Makes a new one-time link for the account (its earlier links end) and answers the address to
// give the student: the public address, the page and a secret of 256 random bits, of which the
// store keeps only the digest.
std::string makePasswordLink(Store& store, const Account& account, const std::string& publicUrl,
                             Millis now);

}  // namespace ludara::server
