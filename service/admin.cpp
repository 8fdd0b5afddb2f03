// ludara-service-admin: opens accounts, sets their grants and expiry, reviews account requests,
// suspends accounts and revokes their sign-ins. Passwords are read from standard input, never
// from the command line, where other users of the machine could see them.
#include <iostream>

#include "service/options.h"
#include "service/secrets.h"
#include "service/service.h"
#include "service/store.h"

namespace ludara::server {
namespace {

const char* const kUsage = R"(usage: ludara-service-admin [--db FILE | --postgres CONNINFO] COMMAND
  accounts                              list the accounts with their grants and expiry
  add USERNAME --name-ar NAME [--contact TEXT] [--days N] [--grant assist|telemetry]...
                                        open an account; the password is the first line of input
  password USERNAME                     set a new password (first line of input)
  expire USERNAME DAYS|never            close the account DAYS from now, or never
  grant USERNAME assist|telemetry [DAYS]
  ungrant USERNAME assist|telemetry
  suspend USERNAME                      refuse the account and revoke its sign-ins
  resume USERNAME
  revoke USERNAME                       revoke every sign-in of the account
  requests                              list the account requests waiting for review
  approve REQUEST_ID [--days N] [--grant ...]...
                                        open the requested account (password from input)
  reject REQUEST_ID
)";

constexpr Millis kDayMillis = 86'400'000;

struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string readPassword() {
  std::string password;
  if (!std::getline(std::cin, password) || password.empty())
    throw Refusal("give the password as the first line of standard input");
  return password;
}

std::optional<Millis> daysFromNow(const std::string& days) {
  if (days == "never") return std::nullopt;
  return systemMillis() + Millis(std::stol(days)) * kDayMillis;
}

std::string whenText(const std::optional<Millis>& at) {
  return at ? std::string(std::to_string((*at - systemMillis()) / kDayMillis) + " days")
            : std::string("never");
}

void checkGrantName(const std::string& name) {
  if (name != "assist" && name != "telemetry") throw Refusal("grants are assist and telemetry");
}

class Admin {
 public:
  Admin(Store& store, const Options& options) : m_store(store), m_o(options) {}

  void run() {
    const auto& w = m_o.words;
    const std::string command = w.empty() ? "" : w[0];
    if (command == "accounts" && w.size() == 1) return listAccounts();
    if (command == "requests" && w.size() == 1) return listRequests();
    if (w.size() < 2) throw Refusal(kUsage);
    if (command == "add" && w.size() == 2) return add(w[1]);
    if (command == "approve" && w.size() == 2) return approve(w[1]);
    if (command == "reject" && w.size() == 2) return reject(w[1]);
    const Account a = account(w[1]);
    if (command == "password" && w.size() == 2)
      return m_store.setPasswordHash(a.id, hashPassword(readPassword(), PasswordCost{}));
    if (command == "expire" && w.size() == 3) return m_store.setExpiry(a.id, daysFromNow(w[2]));
    if (command == "grant" && (w.size() == 3 || w.size() == 4)) {
      checkGrantName(w[2]);
      return m_store.setGrant(a.id, w[2], w.size() == 4 ? daysFromNow(w[3]) : std::nullopt);
    }
    if (command == "ungrant" && w.size() == 3) return m_store.removeGrant(a.id, w[2]);
    if (command == "suspend" && w.size() == 2) {
      m_store.setSuspended(a.id, true);
      return revoke(a);
    }
    if (command == "resume" && w.size() == 2) return m_store.setSuspended(a.id, false);
    if (command == "revoke" && w.size() == 2) return revoke(a);
    throw Refusal(kUsage);
  }

 private:
  Account account(const std::string& username) {
    auto a = m_store.accountByName(username);
    if (!a) throw Refusal("no account named " + username);
    return *a;
  }

  void open(Account a) {
    a.id = randomHex(8);
    a.passwordHash = hashPassword(readPassword(), PasswordCost{});
    if (const auto days = m_o.get("days")) a.expiresAt = daysFromNow(*days);
    if (!m_store.addAccount(a, systemMillis())) throw Refusal(a.username + " is taken");
    if (const auto it = m_o.named.find("grant"); it != m_o.named.end())
      for (const std::string& g : it->second) {
        checkGrantName(g);
        m_store.setGrant(a.id, g, std::nullopt);
      }
    std::cout << "opened " << a.username << " (" << a.id << ")\n";
  }

  void add(const std::string& username) {
    const auto nameAr = m_o.get("name-ar");
    if (!nameAr) throw Refusal("add needs --name-ar");
    open({"", username, *nameAr, m_o.get("contact", ""), "", std::nullopt, false});
  }

  void approve(const std::string& id) {
    const auto r = m_store.accountRequest(id);
    if (!r || r->state != "waiting") throw Refusal("no waiting request " + id);
    open({"", r->username, r->nameAr, r->contact, "", std::nullopt, false});
    m_store.setRequestState(id, "approved");
  }

  void reject(const std::string& id) {
    const auto r = m_store.accountRequest(id);
    if (!r || r->state != "waiting") throw Refusal("no waiting request " + id);
    m_store.setRequestState(id, "rejected");
  }

  void revoke(const Account& a) {
    std::cout << "revoked " << m_store.revokeTokens(a.id) << " sign-ins of " << a.username << "\n";
  }

  void listAccounts() {
    for (const Account& a : m_store.accounts()) {
      std::cout << a.username << "\t" << a.nameAr << "\tcloses: " << whenText(a.expiresAt)
                << (a.suspended ? "\tSUSPENDED" : "");
      for (const GrantRecord& g : m_store.grants(a.id))
        std::cout << "\t" << g.name << " (ends: " << whenText(g.until) << ")";
      std::cout << "\n";
    }
  }

  void listRequests() {
    for (const AccountRequest& r : m_store.accountRequests("waiting"))
      std::cout << r.id << "\t" << r.username << "\t" << r.nameAr << "\t" << r.contact << "\t"
                << r.note << "\n";
  }

  Store& m_store;
  const Options& m_o;
};

}  // namespace
}  // namespace ludara::server

int main(int argc, char** argv) {
  using namespace ludara::server;
  try {
    const Options options = parseOptions(argc, argv, 1);
    Store store(openDatabase(options, 1));
    Admin(store, options).run();
    return 0;
  } catch (const Refusal& r) {
    std::cerr << r.what() << (std::string(r.what()).back() == '\n' ? "" : "\n");
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "ludara-service-admin: " << e.what() << "\n";
    return 1;
  }
}
