#pragma once
// A certificate authority of the test's own and a server certificate it signed for 127.0.0.1,
// made with the openssl program: the system's store knows neither.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/peer_program.h"

namespace pixelune::testkit {

struct TestCertificates {
  std::string ca, cert, key;  // PEM files; all empty when they could not be made
};

inline TestCertificates MakeTestCertificates(const std::filesystem::path& dir) {
  if (!std::filesystem::exists("/usr/bin/openssl")) return {};
  const std::string d = dir.string() + "/";
  std::ofstream(d + "san.ext") << "subjectAltName=IP:127.0.0.1\n";
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
       "/CN=Pixelune test authority", "-keyout", d + "ca.key", "-out", d + "ca.pem"},
      {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
       d + "server.key", "-out", d + "server.csr"},
      {"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
       "-CAcreateserial", "-days", "2", "-extfile", d + "san.ext", "-out", d + "server.pem"},
  };
  for (const auto& args : steps) {
    PeerProgram step("/usr/bin/openssl", args, dir / "openssl.out", dir / "openssl.err");
    if (step.Wait(30'000) != 0) return {};
  }
  return {d + "ca.pem", d + "server.pem", d + "server.key"};
}

}  // namespace pixelune::testkit
