#pragma once
// The "Mbm" tab (MBM): the Motherboard Monitor sensor lists (temperatures, voltages, fans),
// each with its insert button, and the CPU speed and load buttons; with the machine's own
// sensors, the choice of the sensor each slot shows.
#include <QWidget>
#include <array>
#include <string>

#include "sources/mbm.h"
#include "sources/sensors.h"

class QComboBox;
class QGroupBox;
class QPushButton;

namespace pixelune {

class MbmPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MbmPanel(QWidget* parent);

  // The lists' entries from the probe, each list on its prompt entry.
  void FillLists(const MbmLists& lists);
  // Without Motherboard Monitor the panel and every control that inserts are disabled.
  void DisableWithoutMbm();
  // The machine's sensors ("chip/label", Windows-1252) offered for the slots; empty: the
  // choice is hidden (a bridge's segments are read, or no sensor was found).
  void FillSlotChoice(const std::vector<std::string>& sensors);

 signals:
  void insertToken(const std::string& name, bool withPrefix);
  // The user put sensor number `sensor` of FillSlotChoice's list in slot `slot` ("temp3").
  void assignSlot(const std::string& slot, int sensor);

 private:
  struct SensorList {
    MbmKind kind;
    QGroupBox* frame;     // Frame11, Frame7, Fan
    QComboBox* list;      // mbm_temp, mbm_volt, mbm_fan
    QPushButton* insert;  // mbm_inser_temp, mbm_inser_volt, mbm_inser_fan
  };
  void MbmInsertClicked(const SensorList& sensor);

  std::array<SensorList, 3> sensors_{};  // temperatures, voltages, fans
  QPushButton* frequency_ = nullptr;     // mbm_frequence
  QPushButton* cpuLoad_ = nullptr;       // mbm_charge
  QGroupBox* slotChoice_ = nullptr;      // mbm_emplacements
  QComboBox* slot_ = nullptr;            // mbm_emplacement
  QComboBox* sensor_ = nullptr;          // mbm_capteur
  QPushButton* assign_ = nullptr;        // mbm_attribuer
};

}  // namespace pixelune
