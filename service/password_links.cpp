/*
 * Makes one-time links for choosing a password and serves the page they open. makePasswordLink
 * gives the store a digest and puts the secret itself in the address; show finds the account by
 * that digest and renders a form with the secret in a hidden field. choose looks the link up
 * again, checks the two entries and only then calls usePasswordLink with the new hash.
 */
#include "service/password_links.h"

#include "service/api.h"
#include "service/printable.h"
#include "service/secrets.h"

namespace ludara::server {
namespace {

// The minimum counts characters and the maximum counts bytes: eight Arabic letters take 16 bytes
// in UTF-8, yet count as 8 here.
constexpr std::size_t kLeastCharacters = 8;
constexpr std::size_t kMostBytes = 1024;

// The page runs no script and loads nothing: it may only post its form back here.
void secure(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
  // The page's address carries the secret in its query, so the browser is told not to pass it on
  // as a referrer; no-store keeps the form, which holds it too, out of caches.
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Cache-Control", "no-store");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(html, "text/html; charset=utf-8");
}

std::string page(const std::string& body) {
  return "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width\">"
         "<title>لودارا — كلمة السر</title></head><body>" +
         body + "</body></html>";
}

const char* const kSpent =
    "<h1>هذا الرابط لم يعد صالحاً</h1><p>انتهت مدّته أو استُعمل من قبل. تواصل مع إدارة لودارا "
    "لترسل لك رابطاً جديداً.</p>";

// `problem` goes into the markup unescaped, so it must be fixed text such as the messages in
// choose, never something the request sent.
std::string form(const Account& account, const std::string& secret, const std::string& problem) {
  std::string html = "<h1>اختر كلمة السر</h1><p>لحساب <bdi dir=\"ltr\">" + escapeHtml(account.username) +
                     "</bdi> في لودارا.</p>";
  if (!problem.empty()) html += "<p role=\"alert\"><strong>" + problem + "</strong></p>";
  return html + "<form method=\"post\" action=\"" + kPasswordPath +
         "\"><input type=\"hidden\" name=\"link\" value=\"" + escapeHtml(secret) +
         "\"><p><label>كلمة السر<br><input type=\"password\" name=\"password\" "
         "autocomplete=\"new-password\" minlength=\"8\" required></label></p>"
         "<p><label>كلمة السر مرة أخرى<br><input type=\"password\" name=\"again\" "
         "autocomplete=\"new-password\" minlength=\"8\" required></label></p>"
         "<p><button type=\"submit\">احفظ كلمة السر</button></p></form>"
         "<p>ثماني علامات على الأقل. لا يعرفها أحد غيرك، ولا إدارة لودارا.</p>";
}

std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are skipped: D8 B3, one Arabic letter, adds 1
  // for D8 and 0 for B3.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

void show(Context& c, const httplib::Request& req, httplib::Response& res) {
  const std::string secret = req.get_param_value("link");
  // A secret of any other length gets the same page as a spent link, without a store lookup.
  const auto account = secret.size() == 64 ? c.store.passwordLinkAccount(tokenDigest(secret), c.now())
                                           : std::nullopt;
  if (!account) return secure(res, 404, page(kSpent));
  secure(res, 200, page(form(*account, secret, "")));
}

void choose(Context& c, const httplib::Request& req, httplib::Response& res) {
  // Each answer costs a password hash.
  c.limit("password-page", c.clientAddress(req), 60, 20);
  const std::string secret = req.get_param_value("link");
  const std::string password = req.get_param_value("password");
  const std::string digest = tokenDigest(secret);
  const auto account = secret.size() == 64 ? c.store.passwordLinkAccount(digest, c.now()) : std::nullopt;
  if (!account) return secure(res, 404, page(kSpent));
  std::string problem;
  if (password != req.get_param_value("again")) problem = "كلمتا السر مختلفتان. اكتبها مرتين كما هي.";
  else if (characters(password) < kLeastCharacters) problem = "كلمة السر قصيرة: ثماني علامات على الأقل.";
  else if (password.size() > kMostBytes) problem = "كلمة السر طويلة جداً.";
  // The form comes back with the same secret, so the student can try again; the password has not
  // been hashed yet.
  if (!problem.empty()) return secure(res, 400, page(form(*account, secret, problem)));
  // The link can end between the lookup above and this call, for instance when the form is sent
  // twice, so the result here decides.
  if (!c.store.usePasswordLink(digest, hashPassword(password, c.config.passwordCost), c.now()))
    return secure(res, 404, page(kSpent));
  secure(res, 200, page("<h1>حُفظت كلمة السر</h1><p>ارجع إلى تطبيق لودارا وسجّل الدخول باسم "
                        "<bdi dir=\"ltr\">" + escapeHtml(account->username) + "</bdi>.</p>"));
}

}  // namespace

std::string makePasswordLink(Store& store, const Account& account, const std::string& publicUrl,
                             Millis now) {
  const std::string secret = newToken();
  // The end time is in milliseconds: 3 days × 86,400,000 = 259,200,000 after `now`.
  store.addPasswordLink(tokenDigest(secret), account.id, now,
                        now + Millis(kPasswordLinkDays) * 86'400'000);
  return publicUrl + kPasswordPath + "?link=" + secret;
}

void addPasswordRoutes(httplib::Server& s, Context& c) {
  // Wraps a handler so that an ApiError, such as one from the rate limit, is answered as a page
  // with the same headers.
  auto answer = [&c](auto handler) {
    return [&c, handler](const httplib::Request& req, httplib::Response& res) {
      try {
        handler(c, req, res);
      } catch (const ApiError& error) {
        secure(res, error.status, page("<h1>تعذّر إتمام الطلب</h1><p>حاول بعد قليل.</p>"));
        if (error.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(error.retryAfterSeconds));
      }
    };
  };
  s.Get(kPasswordPath, answer(show));
  s.Post(kPasswordPath, answer(choose));
}

}  // namespace ludara::server
