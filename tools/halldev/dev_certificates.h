#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halldev {

// A certificate and its private key, as PEM texts.
struct CertifiedKey {
  std::string certificate_pem;
  std::string key_pem;
  // Writes "<stem>.pem" and "<stem>.key" into `folder` (the key readable by the owner only) and
  // returns the two paths.
  std::pair<std::filesystem::path, std::filesystem::path> Write(const std::filesystem::path& folder,
                                                                const std::string& stem) const;
};

// What a server certificate is valid for: host names and numeric addresses, and when.
struct ServerIdentity {
  std::vector<std::string> names = {"127.0.0.1", "::1", "localhost"};
  std::chrono::seconds valid_from{-60};  // from now
  std::chrono::seconds valid_until{std::chrono::hours(24 * 30)};
};

// A certificate authority made afresh (new keys each time, nothing kept): halldev's own for
// serving TLS in development, and the tests' for their loopback servers. Clients trust it by
// adding its certificate to their authorities.
class DevelopmentAuthority {
 public:
  explicit DevelopmentAuthority(const std::string& name = "halldev development authority");
  ~DevelopmentAuthority();
  DevelopmentAuthority(const DevelopmentAuthority&) = delete;
  DevelopmentAuthority& operator=(const DevelopmentAuthority&) = delete;

  const CertifiedKey& authority() const { return authority_; }
  // A server certificate signed by this authority.
  CertifiedKey Issue(const ServerIdentity& identity = {}) const;
  // A server certificate that signs itself: no client trusts it.
  static CertifiedKey SelfSigned(const ServerIdentity& identity = {});

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  CertifiedKey authority_;
};

// The files halldev serves TLS with: its server certificate and key, and the certificate of the
// authority that signed them, which clients are given to trust (hallshell --ca-certificates).
struct DevelopmentTls {
  std::filesystem::path certificate;
  std::filesystem::path key;
  std::filesystem::path authority;
};

// Makes a fresh development authority and a server certificate for `host` (and the loopback
// names) and writes them into `folder`: "halldev-ca.pem", "halldev-server.pem" and
// "halldev-server.key". The authority's own key is never written, so nothing else can be signed
// with it. Throws std::runtime_error when the folder cannot be written.
DevelopmentTls WriteDevelopmentTls(const std::filesystem::path& folder, const std::string& host);

}  // namespace halldev
