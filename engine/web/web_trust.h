#pragma once

#include <filesystem>

namespace engine {

// Which servers the engine's secure web requests trust: the system's certificate authorities,
// plus those a deployment adds (a private authority of its own back-end, or a development one).
// Every request checks the chain, the validity dates and the host name; nothing turns that off.
class WebTrust {
 public:
  // Trusts every certificate of the PEM file as an authority, for the connections made from now
  // on. Throws std::runtime_error when the file cannot be read or holds no certificate.
  static void AddCertificateAuthorities(const std::filesystem::path& pem_file);
};

}  // namespace engine
