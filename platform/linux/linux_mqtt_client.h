#pragma once
// MQTT subscriptions through libmosquitto, each on a connection and a thread of its own that
// reconnects with a growing pause. The caller's thread never touches a connection: it reads
// the latest message under a lock, and a subscription it ends is joined once its thread is
// done, so ending one never waits either.
#include <map>
#include <memory>
#include <vector>

#include "platform/mqtt_client.h"

namespace pixelune {

class LinuxMqttClient : public MqttClient {
 public:
  LinuxMqttClient();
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
};

// The French words for a libmosquitto result, and for a broker's refusal of a connection.
std::string MqttErrorText(int mosqResult, int savedErrno);
std::string MqttRefusalText(int connackCode);

}  // namespace pixelune
