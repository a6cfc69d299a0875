#pragma once
// Topics on MQTT brokers, never waited on: each subscription keeps its connection open through
// non-blocking calls the loop makes, comes back by itself when the broker drops it, and holds
// only the latest message.
#include <cstdint>
#include <optional>
#include <string>

namespace pixelune {

struct MqttBroker {
  std::string host;
  std::uint16_t port = 1883;
  // Anonymous when `user` is empty. The password is handed to the broker and nowhere else.
  std::string user, password;
  bool tls = false;
  // With TLS, the certificate authorities to trust in place of the system's (a home broker's
  // own); empty for the system's.
  std::string caFile;
};

struct MqttReading {
  // The last message's payload as sent; nullopt before the first.
  std::optional<std::string> payload;
  // Messages received so far: a change means a newer payload.
  std::uint64_t count = 0;
  bool connected = false;
  // The broker took the subscription on this connection: a retained message comes with that.
  bool subscribed = false;
  // Why no message can come (the connection is down, the topic refused), in French (UTF-8);
  // empty while it is up or being made.
  std::string error;
};

class MqttClient {
 public:
  using Id = std::uint64_t;

  virtual ~MqttClient() = default;
  // Connects to the broker and subscribes to `topic` (wildcards allowed: the latest message on
  // any topic it matches) once connected, and again after every reconnection. Never 0.
  virtual Id Subscribe(const MqttBroker& broker, const std::string& topic) = 0;
  // Ends that subscription and its connection.
  virtual void Unsubscribe(Id id) = 0;
  // Does what the connection has ready (what came, what is due), without waiting, then tells
  // where the subscription stands; an unknown id reads as never connected.
  virtual MqttReading Read(Id id) = 0;
  // Readable while the connection has something for a Read to do: what the loop waits on.
  // What comes while nobody waits on it waits in the connection, and one Read takes it all.
  // -1 for an unknown id.
  virtual int Descriptor(Id id) const = 0;
};

}  // namespace pixelune
