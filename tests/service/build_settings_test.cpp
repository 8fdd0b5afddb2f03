// Checks the service settings of the application's own build: the loopback tests run against
// another build of the library, so these are the only tests that see what ships.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "core/service/service_settings.h"

namespace ludara::service {
namespace {

TEST(ApplicationBuild, CarriesItsBaseUrlAndEveryRootOfItsBundle) {
  const ServiceSettings settings = serviceSettings();
  EXPECT_TRUE(settings.baseUrl.starts_with("https://"));
  EXPECT_FALSE(settings.baseUrl.ends_with("/"));
  EXPECT_EQ(settings.timeoutSecond.count(), 1000);
  EXPECT_TRUE(settings.connectTo.empty());

  std::ifstream file(LUDARA_SERVICE_ROOTS_FILE, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  EXPECT_TRUE(settings.rootCertificates == bytes.str());

  std::unique_ptr<BIO, decltype(&BIO_free)> pem(
      BIO_new_mem_buf(settings.rootCertificates.data(),
                      static_cast<int>(settings.rootCertificates.size())),
      BIO_free);
  std::unique_ptr<STACK_OF(X509_INFO), void (*)(STACK_OF(X509_INFO)*)> roots(
      PEM_X509_INFO_read_bio(pem.get(), nullptr, nullptr, nullptr),
      [](STACK_OF(X509_INFO)* s) { sk_X509_INFO_pop_free(s, X509_INFO_free); });
  ASSERT_NE(roots, nullptr);
  const std::string_view bundle = settings.rootCertificates;
  const std::string_view begin = "-----BEGIN CERTIFICATE-----";
  std::size_t pemCount = 0;
  for (auto at = bundle.find(begin); at != bundle.npos; at = bundle.find(begin, at + 1)) ++pemCount;
  EXPECT_GT(pemCount, 0u);
  EXPECT_EQ(static_cast<std::size_t>(sk_X509_INFO_num(roots.get())), pemCount);
}

}  // namespace
}  // namespace ludara::service
