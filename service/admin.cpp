// ludara-service-admin: opens accounts, sets their grants and expiry, reviews account requests,
// suspends accounts and revokes their sign-ins. A student chooses the password on a one-time
// link the tool prints; when the administrator must set one, it is read from the terminal
// without echo (or from standard input), never from the command line, where other users of
// the machine could see it.
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "service/options.h"
#include "service/password_links.h"
#include "service/printable.h"
#include "service/secrets.h"
#include "service/service.h"
#include "service/store.h"

namespace ludara::server {
namespace {

// Also thrown as the text of a Refusal when the words fit no command, and main relies on its final
// newline. The 3 days are written out here while printLink prints kPasswordLinkDays, so the two
// have to be changed together.
const char* const kUsage = R"(usage: ludara-service-admin [--db FILE | --postgres CONNINFO] [--public-url URL] COMMAND
  accounts                              list the accounts with their grants and expiry
  add USERNAME --name-ar NAME [--contact TEXT] [--days N] [--grant assist|telemetry]...
                                        open an account and print the link on which the
                                        student chooses the password
  link USERNAME                         print a new link (the earlier ones end)
  password USERNAME                     set the password yourself (typed without echo, or the
                                        first line of standard input); ends every sign-in
  expire USERNAME DAYS|never            close the account DAYS from now, or never
  grant USERNAME assist|telemetry [DAYS]
  ungrant USERNAME assist|telemetry
  suspend USERNAME                      refuse the account and revoke its sign-ins
  resume USERNAME
  revoke USERNAME                       revoke every sign-in of the account
  requests                              list the account requests waiting for review
  approve REQUEST_ID [--days N] [--grant ...]...
                                        open the requested account and print its link
  reject REQUEST_ID
Links are good for 3 days and once; --public-url is the service's address as the students
reach it (default https://localhost:8443).
)";

constexpr Millis kDayMillis = 86'400'000;

// Something the administrator asked for that cannot be done. main prints it without the program's
// name and exits with 2; other exceptions exit with 1.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads one line; from a terminal, without showing what is typed.
std::string readLine(const char* prompt) {
  const bool terminal = isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    // The prompt goes to standard error, which keeps it out of redirected output.
    std::cerr << prompt << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also throws away anything typed before echo went off, so stray keys do not become
    // part of the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool read = bool(std::getline(std::cin, line));
  if (terminal) {
    // Restored even when the read failed, since the terminal's settings outlive this process and
    // the shell would be left without echo. The line break stands in for the Enter that was not
    // shown.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
  }
  // End of input and an empty line look the same to the caller; readPassword refuses both.
  return read ? line : std::string();
}

std::string readPassword() {
  const std::string password = readLine("new password: ");
  if (password.empty()) throw Refusal("no password given");
  // Only a terminal is asked twice, because unseen typing hides slips; piped input needs just one
  // line.
  if (isatty(STDIN_FILENO) && readLine("again: ") != password) throw Refusal("the two differ");
  return password;
}

std::optional<Millis> daysFromNow(const std::string& days) {
  // No value means no end, both for accounts and for grants.
  if (days == "never") return std::nullopt;
  std::size_t used = 0;
  const long count = std::stol(days, &used);
  // stol stops at the first character that is not a digit: for "7days" it returns 7 with used at 1
  // of 5 characters, which is refused here. Zero is allowed and ends the account or grant at once.
  if (used != days.size() || count < 0) throw Refusal("days are a whole number or never");
  return systemMillis() + Millis(count) * kDayMillis;
}

// Whole days left, counted up: an account opened for 365 days lists 365 until a day has passed.
std::string whenText(const std::optional<Millis>& at) {
  if (!at) return "never";
  const Millis left = *at - systemMillis();
  if (left <= 0) return "ended";
  // Adding a day less one millisecond before dividing rounds up: 1 ms left gives 1 day, and
  // 86,400,001 ms gives 2.
  return std::to_string((left + kDayMillis - 1) / kDayMillis) + " days";
}

void checkGrantName(const std::string& name) {
  if (name != "assist" && name != "telemetry") throw Refusal("grants are assist and telemetry");
}

// Carries out the one command given in the options' words. It keeps references only, so the store
// and the options must outlive it.
class Admin {
 public:
  Admin(Store& store, const Options& options) : m_store(store), m_o(options) {}

  void run() {
    const auto& w = m_o.words;
    // The order of the tests matters: commands without an argument come first, then those whose
    // second word is not an existing account, then the rest.
    const std::string command = w.empty() ? "" : w[0];
    if (command == "accounts" && w.size() == 1) return listAccounts();
    if (command == "requests" && w.size() == 1) return listRequests();
    if (w.size() < 2) throw Refusal(kUsage);
    if (command == "add" && w.size() == 2) return add(w[1]);
    if (command == "approve" && w.size() == 2) return approve(w[1]);
    if (command == "reject" && w.size() == 2) return reject(w[1]);
    // From here on each command acts on an existing account, so an unknown name is refused before
    // the command word itself is judged. add stays above because its name should not exist yet,
    // approve and reject because they take a request id.
    const Account a = account(w[1]);
    if (command == "link" && w.size() == 2) return printLink(a);
    if (command == "password" && w.size() == 2) return setPassword(a);
    if (command == "expire" && w.size() == 3) return m_store.setExpiry(a.id, daysFromNow(w[2]));
    if (command == "grant" && (w.size() == 3 || w.size() == 4)) {
      checkGrantName(w[2]);
      // Without a fourth word the grant has no end.
      return m_store.setGrant(a.id, w[2], w.size() == 4 ? daysFromNow(w[3]) : std::nullopt);
    }
    if (command == "ungrant" && w.size() == 3) return m_store.removeGrant(a.id, w[2]);
    if (command == "suspend" && w.size() == 2) {
      // The flag is set before the sign-ins are revoked; the other way round, a login between the
      // two steps could leave a live token behind.
      m_store.setSuspended(a.id, true);
      std::cout << "suspended " << printable(a.username) << "; revoked " << m_store.revokeTokens(a.id)
                << " sign-ins\n";
      return;
    }
    if (command == "resume" && w.size() == 2) return m_store.setSuspended(a.id, false);
    if (command == "revoke" && w.size() == 2) {
      std::cout << "revoked " << m_store.revokeTokens(a.id) << " sign-ins of " << printable(a.username) << "\n";
      return;
    }
    throw Refusal(kUsage);
  }

 private:
  Account account(const std::string& username) {
    auto a = m_store.accountByName(username);
    if (!a) throw Refusal("no account named " + printable(username));
    return *a;
  }

  // Until the student chooses one, the account's password is a random one nobody knows.
  void open(Account a) {
    // Callers leave the id and the password hash empty; both are filled in here.
    a.id = randomHex(8);
    a.passwordHash = hashPassword(newToken(), PasswordCost{});
    if (const auto days = m_o.get("days")) a.expiresAt = daysFromNow(*days);
    // Grants and the link come after this, so a taken name gets neither.
    if (!m_store.addAccount(a, systemMillis())) throw Refusal(printable(a.username) + " is taken");
    if (const auto it = m_o.named.find("grant"); it != m_o.named.end())
      for (const std::string& g : it->second) {
        checkGrantName(g);
        m_store.setGrant(a.id, g, std::nullopt);
      }
    std::cout << "opened " << printable(a.username) << " (" << a.id << ")\n";
    printLink(a);
  }

  void printLink(const Account& a) {
    const std::string link =
        makePasswordLink(m_store, a, m_o.get("public-url", "https://localhost:8443"), systemMillis());
    std::cout << "give " << printable(a.username) << " this link to choose the password (good for "
              << kPasswordLinkDays << " days, once):\n"
              << printable(link) << "\n";
  }

  void setPassword(const Account& a) {
    // The password is read and hashed before the store is touched, so an empty or mismatched entry
    // leaves the old one in force. The call returns how many sign-ins it ended.
    const int revoked = m_store.setPasswordHash(a.id, hashPassword(readPassword(), PasswordCost{}));
    std::cout << "new password for " << printable(a.username) << "; revoked " << revoked << " sign-ins\n";
  }

  void add(const std::string& username) {
    const auto nameAr = m_o.get("name-ar");
    if (!nameAr) throw Refusal("add needs --name-ar");
    // The same range as the request route. size() counts bytes, and an Arabic letter takes two in
    // UTF-8, so 32 such letters fill the 64.
    if (username.size() < 3 || username.size() > 64) throw Refusal("login names are 3 to 64 bytes");
    open({"", username, *nameAr, m_o.get("contact", ""), "", std::nullopt, false});
  }

  void approve(const std::string& id) {
    const auto r = m_store.accountRequest(id);
    // Only a waiting request can be decided, so approving or rejecting it a second time is
    // refused.
    if (!r || r->state != "waiting") throw Refusal("no waiting request " + printable(id));
    // Opened before the request is marked: if the name is taken, open throws and the request stays
    // waiting for another decision.
    open({"", r->username, r->nameAr, r->contact, "", std::nullopt, false});
    m_store.setRequestState(id, "approved");
  }

  void reject(const std::string& id) {
    const auto r = m_store.accountRequest(id);
    if (!r || r->state != "waiting") throw Refusal("no waiting request " + printable(id));
    m_store.setRequestState(id, "rejected");
  }

  // Every text a student typed is printed escaped: a request could carry terminal escapes.
  void listAccounts() {
    for (const Account& a : m_store.accounts()) {
      std::cout << printable(a.username) << "\t" << printable(a.nameAr) << "\tcloses: " << whenText(a.expiresAt)
                << (a.suspended ? "\tSUSPENDED" : "");
      // An account's grants follow on its own line, so each account remains one tab-separated row.
      for (const GrantRecord& g : m_store.grants(a.id))
        std::cout << "\t" << g.name << " (ends: " << whenText(g.until) << ")";
      std::cout << "\n";
    }
  }

  void listRequests() {
    for (const AccountRequest& r : m_store.accountRequests("waiting"))
      std::cout << printable(r.id) << "\t" << printable(r.username) << "\t" << printable(r.nameAr) << "\t"
                << printable(r.contact) << "\t" << printable(r.note) << "\n";
  }

  Store& m_store;
  const Options& m_o;
};

}  // namespace
}  // namespace ludara::server

int main(int argc, char** argv) {
  using namespace ludara::server;
  try {
    const Options options = parseOptions(argc, argv, 1, {"help"});
    // Help is answered before the database is opened, so it works without one.
    if (options.get("help") || (!options.words.empty() && options.words[0] == "help")) {
      std::cout << kUsage;
      return 0;
    }
    Store store(openDatabase(options, 1));
    Admin(store, options).run();
    return 0;
  } catch (const Refusal& r) {
    // Caught ahead of std::exception, its base, or the exit status would be 1. The usage text
    // brings its own newline and other refusals get one here; back() needs at least one character,
    // so a Refusal must never be empty.
    std::cerr << r.what() << (std::string(r.what()).back() == '\n' ? "" : "\n");
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "ludara-service-admin: " << e.what() << "\n";
    return 1;
  }
}
