#pragma once
// The real broker (Debian's mosquitto) as a test's peer, on a free loopback port with a
// configuration written for the test, and a publisher that talks to it through libmosquitto.
#include <mosquitto.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "helpers/free_port.h"
#include "platform/peer_program.h"

namespace pixelune::testing {

inline bool MosquittoInstalled() {
  return std::filesystem::exists("/usr/sbin/mosquitto") &&
         std::filesystem::exists("/usr/bin/mosquitto_passwd");
}

class MqttBrokerPeer {
 public:
  using Users = std::vector<std::pair<std::string, std::string>>;

  // With `users`, the broker takes no anonymous client: a password file made by
  // mosquitto_passwd holds them. With a certificate and its key, it speaks only TLS.
  explicit MqttBrokerPeer(const std::filesystem::path& dir, const Users& users = {},
                          const std::string& cert = {}, const std::string& key = {})
      : dir_(dir), port_(FreePort()) {
    std::filesystem::create_directories(dir_);
    std::ofstream conf(dir_ / "mosquitto.conf");
    // Run as root, the broker would take the user "mosquitto", who cannot read this folder.
    const passwd* me = ::getpwuid(::getuid());
    if (me) conf << "user " << me->pw_name << "\n";
    conf << "listener " << port_ << " 127.0.0.1\npersistence false\nlog_dest stderr\n"
         << "log_type error\nlog_type warning\nlog_type notice\n";
    if (!cert.empty()) conf << "certfile " << cert << "\nkeyfile " << key << "\n";
    if (users.empty()) {
      conf << "allow_anonymous true\n";
    } else {
      conf << "allow_anonymous false\npassword_file " << (dir_ / "passwords").string() << "\n";
      std::ofstream(dir_ / "passwords");
      for (const auto& [user, password] : users) {
        PeerProgram add("/usr/bin/mosquitto_passwd",
                        {"-b", (dir_ / "passwords").string(), user, password}, dir_ / "passwd.out",
                        dir_ / "passwd.err");
        passwordsMade_ = add.Wait(10'000) == 0 && passwordsMade_;
      }
    }
    conf.close();
    Start();
  }

  // The broker again on the same port, as after a restart: retained messages are gone.
  void Start() {
    ++runs_;
    process_ = std::make_unique<PeerProgram>(
        "/usr/sbin/mosquitto", std::vector<std::string>{"-c", (dir_ / "mosquitto.conf").string()},
        dir_ / ("broker" + std::to_string(runs_) + ".out"),
        dir_ / ("broker" + std::to_string(runs_) + ".err"));
    started_ = passwordsMade_ && WaitFor([this] { return Accepts(port_); }, 10'000);
  }
  void Kill() { process_->Kill(); }
  // Stopped and let go on again: its connections stay open, it answers nothing meanwhile.
  void Freeze() { process_->Stop(); }
  void Thaw() { process_->Signal(SIGCONT); }

  bool Started() const { return started_; }
  int Port() const { return port_; }
  std::string Err() const { return process_->Err(); }

 private:
  std::filesystem::path dir_;
  int port_;
  int runs_ = 0;
  bool passwordsMade_ = true;
  bool started_ = false;
  std::unique_ptr<PeerProgram> process_;
};

// A client that publishes, its network loop on libmosquitto's own thread.
class MqttPublisher {
 public:
  // With `ca`, over TLS, trusting that authority.
  explicit MqttPublisher(int port, const std::string& user = {}, const std::string& password = {},
                         const std::string& ca = {}) {
    mosquitto_lib_init();
    m_ = mosquitto_new(nullptr, true, this);
    if (!m_) return;
    if (!ca.empty() &&
        mosquitto_tls_set(m_, ca.c_str(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS)
      return;
    mosquitto_publish_callback_set(m_, [](mosquitto*, void* self, int mid) {
      static_cast<MqttPublisher*>(self)->acked_ = mid;
    });
    if (!user.empty()) mosquitto_username_pw_set(m_, user.c_str(), password.c_str());
    connected_ = mosquitto_connect(m_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                 mosquitto_loop_start(m_) == MOSQ_ERR_SUCCESS;
  }
  ~MqttPublisher() {
    if (!m_) return;
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, false);
    mosquitto_destroy(m_);
  }
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  bool Connected() const { return connected_; }
  // QoS 1 when `sure`: the broker has the message once this returns true.
  bool Publish(const std::string& topic, const std::string& payload, bool retain = false,
               bool sure = false) {
    int mid = 0;
    if (mosquitto_publish(m_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                          sure ? 1 : 0, retain) != MOSQ_ERR_SUCCESS)
      return false;
    return !sure || WaitFor([this, mid] { return acked_ == mid; }, 10'000);
  }

 private:
  mosquitto* m_ = nullptr;
  bool connected_ = false;
  std::atomic<int> acked_{0};
};

}  // namespace pixelune::testing
