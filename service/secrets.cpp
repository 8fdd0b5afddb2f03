/*
 * Hashes passwords, makes random credentials, computes digests and decodes Base64. Passwords get a
 * slow, salted Argon2id hash, while tokens get plain SHA-256: equal tokens give equal digests, so
 * a digest can serve as a lookup key. Random bytes come from randomBytes(), which throws rather
 * than return weak or partial output.
 */
#include "service/secrets.h"

#include <argon2.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace ludara::server {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: the byte 0xAF gives "a" and then "f".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

std::vector<unsigned char> randomBytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), int(count)) != 1)
    throw std::runtime_error("the system's random generator failed");
  return bytes;
}

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string hashPassword(std::string_view password, const PasswordCost& cost) {
  const std::vector<unsigned char> salt = randomBytes(kSaltBytes);
  // This length counts the closing null that the library writes, so the string is cut at that null
  // below; otherwise it would be part of the result.
  const std::size_t length =
      argon2_encodedlen(cost.passes, cost.memoryKiB, 1, kSaltBytes, kHashBytes, Argon2_id);
  std::string encoded(length, '\0');
  const int rc = argon2id_hash_encoded(cost.passes, cost.memoryKiB, 1, password.data(),
                                       password.size(), salt.data(), salt.size(), kHashBytes,
                                       encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw std::runtime_error(argon2_error_message(rc));
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool verifyPassword(std::string_view password, const std::string& encoded) {
  // The salt and costs are read from the encoded text, so hashes made with earlier costs still
  // verify after PasswordCost changes.
  return argon2id_verify(encoded.c_str(), password.data(), password.size()) == ARGON2_OK;
}

std::string randomHex(std::size_t bytes) {
  const std::vector<unsigned char> random = randomBytes(bytes);
  return hex(random.data(), random.size());
}

std::string newToken() { return randomHex(32); }

std::string sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hex(digest.data(), length);
}

std::string tokenDigest(std::string_view token) { return sha256Hex(token); }

std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two "=" are taken as padding. A third, or one in the middle, reaches base64Digit() and
  // is refused.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    const int digit = base64Digit(text[i]);
    if (digit < 0) return std::nullopt;
    // Old bits drop off the top harmlessly, since at most 12 low bits are still needed. "TQ=="
    // gives 19 and 16, so the buffer is 1232: shifted by 4 it yields 77, "M", and the four bits
    // left are zero. "TR==" leaves a 1 there and is refused.
    buffer = (buffer << 6) | std::uint32_t(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((buffer >> bits) & 0xFF));
    }
  }
  // The bits left over by the padding must be zero, or the text is not canonical Base64.
  if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace ludara::server
