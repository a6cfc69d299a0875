#pragma once
// The objects one run shares: settings, display engine, output and the rules of the window.
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "common/controllers.h"
#include "common/tcp_port.h"
#include "common/text_lines.h"
#include "engine/display_lines.h"
#include "lcdproc/listen_address.h"
#include "lcdproc/server.h"
#include "output/display_driver.h"
#include "output/driver_inputs.h"
#include "output/hd44780.h"
#include "output/line_writer.h"
#include "output/pcf8574_bus.h"
#include "output/serial_channel.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/i2c_bus.h"
#include "platform/machine_gpu.h"
#include "platform/machine_sensors.h"
#include "platform/memory_status.h"
#include "platform/mqtt_client.h"
#include "platform/network_adapters.h"
#include "platform/port_io.h"
#include "platform/prompts.h"
#include "platform/regional_settings.h"
#include "platform/serial_port.h"
#include "platform/shared_memory.h"
#include "platform/sleep_watch.h"
#include "platform/system_files.h"
#include "platform/tcp_listener.h"
#include "platform/tcp_socket.h"
#include "platform/window_messages.h"
#include "shell/farewell.h"
#include "shell/pages.h"
#include "shell/profiles.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "sources/builtin.h"
#include "sources/disks.h"
#include "sources/mbm.h"
#include "sources/native_sensors.h"
#include "sources/network.h"
#include "sources/seti.h"
#include "sources/winamp.h"

namespace pixelune {

// The platform the run talks to; desktop objects or test fakes.
struct Services {
  FileSystem& fs;
  Prompts& prompts;
  SerialPort& serialPort;
  PortIo& portIo;
  Clock& clock;
  RegionalSettings& regional;
  MemoryStatus& memory;
  NetworkAdapters& adapters;
  Drives& drives;
  WindowMessages& windows;
  // Motherboard Monitor's segments; null when the platform has none (the probe is skipped).
  SharedMemory* sharedMemory = nullptr;
  // Where LCDproc clients connect; null when the platform has none (the server stays off).
  TcpListener* tcpListener = nullptr;
  // The connection to LCDd; null when the platform has none (that type then never connects).
  TcpSocket* tcp = nullptr;
  // The web and MQTT clients of the user's variables; null when the platform has none (those
  // variables then show the mark and say so).
  HttpClient* http = nullptr;
  MqttClient* mqtt = nullptr;
  // The I2C buses; null when the platform has none (the I2C module then never opens).
  I2cBus* i2c = nullptr;
  // The kernel's files behind the machine's vitals; null when the platform has none (their
  // tokens then stay as typed).
  SystemFiles* systemFiles = nullptr;
  // The same files read on a thread, for those that can be slow; null: read in the tick.
  SystemFiles* slowSystemFiles = nullptr;
  // The machine's sensor chips, read when no bridge publishes its segments; null when the
  // platform has none.
  MachineSensors* machineSensors = nullptr;
  // A GPU only its vendor's library reads (NVIDIA's); null when the platform has none.
  MachineGpu* machineGpu = nullptr;
  // The system's announcements of sleep and waking; null when the platform has none.
  SleepWatch* sleepWatch = nullptr;
  // Runs the user's commands; null when the platform cannot (those variables then fail).
  CommandRunner* commands = nullptr;
};

// One driver per controller row, each made by its row over the channels the run holds. The
// only place that reaches the display by its type: everything else asks Current().
class DisplayDrivers : public Waitable {
 public:
  explicit DisplayDrivers(const DriverInputs& inputs) : settings_(inputs.settings) {
    for (std::size_t i = 0; i < kControllerRows.size(); ++i)
      drivers_[i] = kControllerRows[i].make(inputs);
  }

  // The driver of a type; null for a number no controller has.
  DisplayDriver* Of(int typeLcd) const {
    const ControllerRow* row = ControllerFor(typeLcd);
    return row ? drivers_[static_cast<std::size_t>(row - kControllerRows.data())].get() : nullptr;
  }

  DisplayDriver* Current() {
    // Another type chosen: the drivers on other transports let go, or LCDd's screen would
    // stay frozen in front and a serial port stay held. Types on one transport share its
    // channel, and their own Open decides what to do with it.
    if (settings_.TypeLCD != sweptType_) {
      sweptType_ = settings_.TypeLCD;
      const ControllerRow* chosen = ControllerFor(sweptType_);
      for (std::size_t i = 0; i < kControllerRows.size(); ++i)
        if (!chosen || kControllerRows[i].port != chosen->port) drivers_[i]->Close();
    }
    return Of(settings_.TypeLCD);
  }
  DriverChoice Choice() {
    return [this] { return Current(); };
  }

  // The waits of the driver chosen: a driver not chosen has let go and watches nothing.
  void Waits(std::vector<DescriptorWait>& out) const override {
    if (const DisplayDriver* d = Of(settings_.TypeLCD)) d->Waits(out);
  }
  std::int64_t DeadlineNs() const override {
    const DisplayDriver* d = Of(settings_.TypeLCD);
    return d ? d->DeadlineNs() : kNeverNs;
  }
  void Pump() override {
    if (DisplayDriver* d = Of(settings_.TypeLCD)) d->Pump();
  }
  Subscription OnWaitChanged(std::function<void()> observer) override {
    std::vector<Subscription> each;
    for (auto& d : drivers_) each.push_back(d->OnWaitChanged(observer));
    return Subscription::All(std::move(each));
  }

 private:
  const LcdSettings& settings_;
  std::array<std::unique_ptr<DisplayDriver>, kControllerRows.size()> drivers_;
  int sweptType_ = -1;  // the type the others were let go for; none yet
};

struct AppContext {
  explicit AppContext(Services s)
      : services(s),
        store(s.fs, s.prompts),
        serial(s.serialPort, s.fs, s.prompts, s.clock),
        parallel(s.portIo, s.clock, settings),  // the port chosen on the LCD tab
        i2c(s.i2c ? *s.i2c : noI2c, settings, s.clock, s.prompts),
        drivers({.settings = settings,
                 .serial = serial,
                 .parallel = parallel,
                 .i2cModule = i2c,
                 .i2c = s.i2c ? *s.i2c : noI2c,
                 .clock = s.clock,
                 .tcp = s.tcp ? *s.tcp : noTcp,
                 .prompts = s.prompts}),
        writer(drivers.Choice()),
        engine(settings, writer, s.regional),
        shell(settings, drivers.Choice()),
        profiles(s.fs, s.prompts),
        disks(s.drives, s.regional),
        network(s.adapters),
        seti(s.fs, settings),
        winamp(s.windows, s.fs, settings, s.regional),
        userVariables({.clock = &s.clock,
                       .fs = &s.fs,
                       .commands = s.commands,
                       .http = s.http,
                       .mqtt = s.mqtt},
                      s.prompts, s.regional),
        expander({.memory = &s.memory,
                  .regional = &s.regional,
                  .clock = &s.clock,
                  .disks = &disks,
                  .network = &network,
                  .seti = &seti,
                  .winamp = &winamp,
                  .system = s.systemFiles,
                  .slowSystem = s.slowSystemFiles,
                  .gpu = s.machineGpu,
                  .user = &userVariables}) {
    engine.SetExpander(&expander);
    // The goodbye frame is not turned over by the next page.
    engine.SetBeforeTick([this] {
      if (farewell.Holding())
        pages.LookAfresh();
      else
        pages.BeforeTick(services.clock.MonotonicNs());
    });
    pages.SetPlaying([this] { return winamp.Playing(); });
    // The goodbye page keeps the display: no client's screen takes its turn over it.
    writer.SetOverlay([this](DisplayFrame& frame, bool ownLines) {
      return !farewell.Holding() && lcdproc.Compose(frame, ownLines);
    });
    if (s.sharedMemory) {
      mbm.emplace(*s.sharedMemory, s.prompts);
    }
    if (s.machineSensors) native.emplace(*s.machineSensors, s.prompts);
    if (mbm || native) {
      sensors.emplace(mbm ? &*mbm : nullptr, native ? &*native : nullptr);
      expander.SetSensors(&*sensors);
    }
  }
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The first moment, on the monotonic clock, at which a refresh tick could show or send
  // anything the last one did not: the loops sleep until the first tick at or after it. The
  // user's variables wake the loop by their own waits, as every part of Waitables() does.
  std::int64_t NextRefreshNs(std::int64_t nowNs) const {
    if (farewell.Holding()) return kNeverNs;  // the goodbye frame stays as it was written
    return std::min(
        {engine.NextChangeNs(nowNs), lcdproc.NextChangeNs(nowNs), pages.NextChangeNs(nowNs)});
  }
  // What a loop waits on besides the tick, in the order it pumps them: the serial port, the
  // chosen driver's own link, the system's sleep, the LCDproc clients, the user's variables.
  std::vector<Waitable*> Waitables() {
    return {&serial, &drivers, &sleep, &lcdproc, &userVariables};
  }

  // Opens the driver of the type now set (at start, after the settings changed).
  void OpenDisplay(DisplayDriver::OpenKind kind) {
    if (DisplayDriver* d = drivers.Current()) d->Open(kind);
  }

  // Listens for LCDproc clients, or stops, as the settings now say. Returns the message for
  // the user when it cannot listen, or an empty text.
  std::string ApplyLcdprocServer() {
    if (!services.tcpListener) return {};
    const bool on = settings.lcdproc_serveur == 1;
    // The settings keep lcdproc_port in range when they are read.
    const std::uint16_t port = TcpPort::Of(settings.lcdproc_port)
                                   .value_or(*TcpPort::Of(lcdproc_wire::kDefaultPort))
                                   .Number();
    const std::string address = lcdproc::ListenAddress(settings);
    const std::string reason = lcdproc.Apply(*services.tcpListener, on, address, port);
    if (reason.empty()) return {};
    return "Impossible d'accepter les clients LCDproc sur " + Excerpt(address) + ":" +
           std::to_string(port) + " : " + reason + ".";
  }

  Services services;
  LcdSettings settings;
  SettingsStore store;
  SerialChannel serial;
  ParallelHd44780Bus parallel;
  NoTcpSocket noTcp;
  NoI2cBus noI2c;
  Pcf8574Bus i2c;
  DisplayDrivers drivers;
  LineWriter writer;
  lcdproc::Server lcdproc{services.clock, settings};
  DisplayEngine engine;
  MainShell shell;
  ProfileStore profiles;
  DiskSource disks;
  NetworkAddressSource network;
  SetiSource seti;
  WinampLink winamp;
  UserVariables userVariables;  // read at start and on reload (LoadUserVariables)
  BuiltinExpander expander;
  PageTurns pages{engine, lcdproc, &expander, services.fs, services.prompts};
  std::optional<MbmReader> mbm;
  std::optional<NativeSensors> native;
  std::optional<SensorChoice> sensors;  // what the sensor tokens read: one of the two above
  Farewell farewell{{.settings = settings,
                     .engine = engine,
                     .drivers = drivers,
                     .serial = serial,
                     .fs = services.fs,
                     .prompts = services.prompts}};
  SleepCycle sleep{services.sleepWatch, farewell, services.clock};
};

}  // namespace pixelune
