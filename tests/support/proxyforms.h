#pragma once
// One table of proxy forms as a user types them into the internet options (name, port, user and
// password boxes) and what each owner makes of them: the text OK stores, the name box on reopen,
// and the bytes of "user:password" the proxy receives in its Proxy-Authorization, through the
// program's downloads and the updater's hand-over alike. "{port}" stands for the loopback
// proxy's port. A row with a refusal is refused by OK with a message holding it, and stores
// nothing.
#include <string>
#include <vector>

namespace vantrel::test {

struct ProxyFormCase {
    const char* what;
    const char* name;      // the "Nome do Proxy" box (UTF-8); the port box holds "{port}"
    const char* user;      // UTF-8
    const char* password;  // UTF-8
    const char* stored;    // what OK stores (UTF-8), "" for a refused row
    const char* refusal;   // part of the message OK shows, "" when it takes the boxes
    const char* reopened;  // the name box on reopen
    bool v6;               // the proxy listens on ::1
    // The bytes the proxy receives: user ":" password, with the user trimmed of blanks.
    std::string Received() const;
    bool Credentials() const { return *user || *password; }
};

inline std::string TrimmedBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::string ProxyFormCase::Received() const { return TrimmedBlanks(user) + ":" + password; }

// The stored text (or the name box text) with the proxy's port put in.
inline std::string WithPort(const std::string& text, int port) {
    std::string s = text;
    const size_t at = s.find("{port}");
    if (at != std::string::npos) s.replace(at, 6, std::to_string(port));
    return s;
}

inline const std::vector<ProxyFormCase>& ProxyFormCases() {
    static const std::vector<ProxyFormCase> cases = {
        {"no credentials", "127.0.0.1", "", "", "127.0.0.1:{port}", "", "127.0.0.1", false},
        {"a colon", "127.0.0.1", "ana", "p:w", "ana:p:w@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"an at sign", "127.0.0.1", "ana", "p@w", "ana:p@w@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"the generated password", "127.0.0.1", "ana", "p:w@d%41 zé", "ana:p:w@d%41 zé@127.0.0.1:{port}", "",
         "127.0.0.1", false},
        {"%41 in the user name", "127.0.0.1", "an%41", "x", "an%41:x@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"%25", "127.0.0.1", "ana", "50%25off", "ana:50%25off@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"%0A", "127.0.0.1", "ana", "a%0Ab", "ana:a%0Ab@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"a trailing %", "127.0.0.1", "ana", "50%", "ana:50%@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"%00", "127.0.0.1", "ana", "a%00b", "", "%00", "", false},
        {"a password beginning //", "127.0.0.1", "ana", "//pw", "ana://pw@127.0.0.1:{port}", "", "127.0.0.1",
         false},
        {"a password holding ://", "127.0.0.1", "ana", "a://b", "ana:a://b@127.0.0.1:{port}", "", "127.0.0.1",
         false},
        {"a user named as a scheme before //", "127.0.0.1", "http", "//pw", "http://http://pw@127.0.0.1:{port}", "",
         "http://127.0.0.1", false},
        {"blanks", "127.0.0.1", " ana ", " p w ", "ana: p w @127.0.0.1:{port}", "", "127.0.0.1", false},
        {"accents", "127.0.0.1", "joão", "sénha", "joão:sénha@127.0.0.1:{port}", "", "127.0.0.1", false},
        {"a scheme in the name box", "http://127.0.0.1/", "ana", "pw", "http://ana:pw@127.0.0.1:{port}", "",
         "http://127.0.0.1", false},
        {"a scheme no proxy takes", "ftp://127.0.0.1", "ana", "pw", "", "esquema", "", false},
        {"a user holding :", "127.0.0.1", "a:b", "pw", "", "\":\"", "", false},
        {"credentials in the name box", "ana:pw@127.0.0.1", "", "", "", "\"@\"", "", false},
        {"an IPv6 literal", "::1", "ana", "pw", "ana:pw@[::1]:{port}", "", "[::1]", true},
        {"an IPv6 literal in brackets", "[::1]", "", "", "[::1]:{port}", "", "[::1]", true},
        {"a user alone", "127.0.0.1", "ana", "", "ana@127.0.0.1:{port}", "", "127.0.0.1", false},
    };
    return cases;
}

}  // namespace vantrel::test
