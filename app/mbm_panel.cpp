/*
 * Builds the sensor tab and turns its clicks into signals: insertToken carries a token name,
 * assignSlot pairs a slot name with a sensor's position. One table row per sensor kind sets up the
 * three lists, so the table, sensors_ and the entry pointers in FillLists must keep the same
 * order. A click on an insert button reads its list, asks MbmInsertName for a name and puts the
 * list back on its first entry. The slot group starts hidden and shows once FillSlotChoice gets a
 * list that is not empty.
 */
#include "mbm_panel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "widget_kit.h"

namespace pixelune {
namespace {

// The position the rule sees: none (-1) once the user has typed over the chosen entry.
int SelectedPosition(const QComboBox* list) {
  const int index = list->currentIndex();
  // An editable combo can keep its index while its text is edited, so the index alone could still
  // name the old entry. With entry 2 chosen and "7" typed over it, the texts differ and the result
  // is -1.
  if (index < 0 || list->currentText() != list->itemText(index)) return -1;
  return index;
}

}  // namespace

MbmPanel::MbmPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MBM"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);
  const struct {
    MbmKind kind;
    const char *frame, *title, *list, *button, *what;
  } designs[] = {
      {MbmKind::Temp, "Frame11", "Températures", "mbm_temp", "mbm_inser_temp", "la température"},
      {MbmKind::Volt, "Frame7", "Tensions", "mbm_volt", "mbm_inser_volt", "la tension"},
      {MbmKind::Fan, "Fan", "Ventilateurs", "mbm_fan", "mbm_inser_fan", "le ventilateur"}};
  for (std::size_t i = 0; i < sensors_.size(); ++i) {
    const auto& d = designs[i];
    SensorList& s = sensors_[i];
    s.kind = d.kind;
    s.frame = Frame(this, d.frame, QString::fromUtf8(d.title));
    auto* row = new QHBoxLayout(s.frame);
    // A sensor number may also be typed into the list's field.
    s.list = Combo(s.frame, d.list, QString::fromUtf8(d.title), true);
    // Otherwise Enter in the field would add the typed text to the list as an entry with a
    // position of its own.
    s.list->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(s.list, 1);
    s.insert = Button(s.frame, d.button, QStringLiteral("Inserer"));
    // Three buttons read alike: each says what it inserts.
    s.insert->setAccessibleName(QStringLiteral("Inserer ") + QString::fromUtf8(d.what));
    s.insert->setAccessibleDescription(
        QStringLiteral("Insère %1 choisie dans la ligne courante").arg(QString::fromUtf8(d.what)));
    row->addWidget(s.insert);
    // The index is captured by value because i is gone by the time of a click.
    connect(s.insert, &QPushButton::clicked, this, [this, i] { MbmInsertClicked(sensors_[i]); });
    col->addWidget(s.frame);
  }
  auto* row = new QHBoxLayout;
  frequency_ = Button(this, "mbm_frequence", QStringLiteral("Frequence"));
  cpuLoad_ = Button(this, "mbm_charge", QStringLiteral("Charge CPU"));
  connect(frequency_, &QPushButton::clicked, this,
          [this] { emit insertToken(std::string(MbmTokenName(MbmKind::Freq)), false); });
  connect(cpuLoad_, &QPushButton::clicked, this,
          [this] { emit insertToken(std::string(MbmTokenName(MbmKind::Charge)), false); });
  row->addWidget(frequency_);
  row->addWidget(cpuLoad_);
  col->addLayout(row);

  slotChoice_ = Frame(this, "mbm_emplacements", QStringLiteral("Emplacements"));
  auto* choice = new QHBoxLayout(slotChoice_);
  slot_ = Combo(slotChoice_, "mbm_emplacement", QStringLiteral("Emplacement"), false);
  // The entry text is itself the key that assignSlot sends, so it must not be translated or
  // reworded.
  for (const char* kind : {"temp", "volt", "fan"})
    for (int n = 1; n <= mbm_wire::kSlots; ++n)
      slot_->addItem(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(n));
  sensor_ = Combo(slotChoice_, "mbm_capteur", QStringLiteral("Capteur"), false);
  assign_ = Button(slotChoice_, "mbm_attribuer", QStringLiteral("Attribuer"));
  assign_->setAccessibleDescription(
      QStringLiteral("Le capteur choisi remplit l'emplacement choisi ; le choix est enregistré"));
  choice->addWidget(slot_);
  choice->addWidget(sensor_, 1);
  choice->addWidget(assign_);
  connect(assign_, &QPushButton::clicked, this, [this] {
    // With no sensors the index is -1 and nothing is sent. Otherwise the number is the zero-based
    // position in the vector last given to FillSlotChoice.
    if (sensor_->currentIndex() >= 0)
      emit assignSlot(slot_->currentText().toStdString(), sensor_->currentIndex());
  });
  col->addWidget(slotChoice_);
  slotChoice_->hide();
  col->addStretch(1);
}

void MbmPanel::FillSlotChoice(const std::vector<std::string>& sensors) {
  // The choice is kept by position, not by name. If position 4 was chosen and three sensors
  // arrive, 4 is out of range and the list stays on its first entry.
  const int kept = sensor_->currentIndex();
  sensor_->clear();
  for (const std::string& s : sensors) sensor_->addItem(FromCp1252(s));
  if (kept >= 0 && kept < sensor_->count()) sensor_->setCurrentIndex(kept);
  slotChoice_->setVisible(!sensors.empty());
}

void MbmPanel::FillLists(const MbmLists& lists) {
  const std::vector<std::string>* entries[] = {&lists.temp, &lists.volt, &lists.fan};
  for (std::size_t i = 0; i < sensors_.size(); ++i) {
    sensors_[i].list->clear();
    for (const std::string& entry : *entries[i]) sensors_[i].list->addItem(FromCp1252(entry));
    sensors_[i].list->setCurrentIndex(0);
  }
}

void MbmPanel::DisableWithoutMbm() {
  setEnabled(false);
  // These flags are the controls' own: enabling the panel again would not bring them back.
  for (const SensorList& s : sensors_) {
    s.frame->setEnabled(false);
    s.insert->setEnabled(false);
  }
  frequency_->setEnabled(false);
  cpuLoad_->setEnabled(false);
}

void MbmPanel::MbmInsertClicked(const SensorList& sensor) {
  QComboBox* list = sensor.list;
  // The list must be read before the reset below; without a name nothing is inserted.
  if (const auto name =
          MbmInsertName(sensor.kind, SelectedPosition(list), ToCp1252(list->currentText())))
    emit insertToken(*name, false);
  // The prompt entry comes back after every click, whatever was inserted.
  list->setCurrentIndex(0);
  list->setEditText(list->itemText(0));  // also when the prompt was chosen and typed over
}

}  // namespace pixelune
