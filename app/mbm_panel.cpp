// The MBM panel: the Motherboard Monitor probe, its three sensor lists and insert buttons.
#include <QComboBox>
#include <QPushButton>

#include "main_window.h"
#include "widget_kit.h"

namespace pixelune {
namespace {

constexpr struct {
  const char *list, *button, *kind;
} kSensorLists[] = {{"mbm_temp", "mbm_inser_temp", "temp"},
                    {"mbm_volt", "mbm_inser_volt", "volt"},
                    {"mbm_fan", "mbm_inser_fan", "fan"}};

void Fill(QComboBox* list, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) list->addItem(FromCp1252(entry));
  list->setCurrentIndex(0);
}

// The position the rule sees: none (-1) once the user has typed over the chosen entry.
int SelectedPosition(const QComboBox* list) {
  const int index = list->currentIndex();
  if (index < 0 || list->currentText() != list->itemText(index)) return -1;
  return index;
}

}  // namespace

bool MainWindow::ProbeMbm() {
  if (!ctx_.mbm) return false;
  if (!ctx_.mbm->ProbeMbm()) return false;
  const MbmLists lists = ctx_.mbm->FillMbmLists();
  Fill(mbm_->findChild<QComboBox*>(QStringLiteral("mbm_temp")), lists.temp);
  Fill(mbm_->findChild<QComboBox*>(QStringLiteral("mbm_volt")), lists.volt);
  Fill(mbm_->findChild<QComboBox*>(QStringLiteral("mbm_fan")), lists.fan);
  return true;
}

void MainWindow::ConnectMbmButtons() {
  for (const auto& s : kSensorLists) {
    // A sensor number may also be typed into the list's field.
    auto* list = mbm_->findChild<QComboBox*>(QLatin1String(s.list));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    auto* button = mbm_->findChild<QPushButton*>(QLatin1String(s.button));
    connect(button, &QPushButton::clicked, this,
            [this, list = s.list, kind = s.kind] { MbmInsertClicked(list, kind); });
  }
  ConnectInsertButton(mbm_, "mbm_frequence", "frq");
  ConnectInsertButton(mbm_, "mbm_charge", "charge");
}

void MainWindow::MbmInsertClicked(const char* listName, const char* kind) {
  auto* list = mbm_->findChild<QComboBox*>(QLatin1String(listName));
  if (const auto name = MbmInsertName(kind, SelectedPosition(list), ToCp1252(list->currentText())))
    InsertIntoCurrentLine(*name);
  // The prompt entry comes back after every click, whatever was inserted.
  list->setCurrentIndex(0);
  list->setEditText(list->itemText(0));  // also when the prompt was chosen and typed over
}

}  // namespace pixelune
