#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludara::server {

// Argon2id costs. The defaults follow the common recommendation for interactive logins
// (19 MiB, two passes); the tests lower them to keep many logins quick.
struct PasswordCost {
  std::uint32_t memoryKiB = 19 * 1024;
  std::uint32_t passes = 2;
};

// An encoded Argon2id hash with a fresh 16-byte salt and the costs inside it.
std::string hashPassword(std::string_view password, const PasswordCost& cost);
// Checks a password against an encoded hash; false for a malformed hash.
bool verifyPassword(std::string_view password, const std::string& encoded);

// `bytes` random bytes from the system's generator, as lowercase hexadecimal.
std::string randomHex(std::size_t bytes);
// A new credential: 32 random bytes (256 bits), hexadecimal.
std::string newToken();
// What the store keeps of a credential: its SHA-256 digest in hexadecimal.
std::string tokenDigest(std::string_view token);
// SHA-256 of bytes, 64 lowercase hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// Standard Base64 with padding; none for any other character, a bad length or bad padding.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace ludara::server
