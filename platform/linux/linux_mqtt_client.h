#pragma once
// MQTT subscriptions through libmosquitto, each on a connection of its own that the caller's
// loop drives: its descriptor is an epoll set of the connection's socket and timer, and a
// Read does what is ready without waiting. Only the connection's making (the name's look-up,
// the TCP and TLS handshakes, the broker's answer) runs on a short-lived thread; ending a
// subscription never waits for it, the connection is dropped once that thread is done.
#include <map>
#include <memory>
#include <vector>

#include "platform/mqtt_client.h"

namespace pixelune {

class LinuxMqttClient : public MqttClient {
 public:
  LinuxMqttClient();
  // The keepalive, in seconds (5 at least): a broker quiet for 1.4 times that, even to the
  // ping, counts as gone.
  explicit LinuxMqttClient(int keepAliveS);
  ~LinuxMqttClient() override;
  LinuxMqttClient(const LinuxMqttClient&) = delete;
  LinuxMqttClient& operator=(const LinuxMqttClient&) = delete;

  Id Subscribe(const MqttBroker& broker, const std::string& topic) override;
  void Unsubscribe(Id id) override;
  MqttReading Read(Id id) override;
  int Descriptor(Id id) const override;

  struct Connection;

 private:
  void Reap();

  std::map<Id, std::unique_ptr<Connection>> live_;
  std::vector<std::unique_ptr<Connection>> ending_;
  Id last_ = 0;
  int keepAliveS_;
};

// The French words for a libmosquitto result, and for a broker's refusal of a connection.
std::string MqttErrorText(int mosqResult, int savedErrno);
std::string MqttRefusalText(int connackCode);

}  // namespace pixelune
