/*
 * Builds the tab's three frames and turns clicks into signals; it inserts nothing itself. Most
 * buttons send a fixed token, while the disk button puts its token together from the chosen figure
 * and drive. The owner fills the drive and interface lists and enables the external IP button
 * through the public methods. Names are Windows-1252 outside the panel and QString in the widgets,
 * so they are converted on the way in and on the way out.
 */
#include "system_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "sources/disks.h"
#include "sources/vitals.h"
#include "widget_kit.h"

namespace pixelune {

SystemPanel::SystemPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("systeme"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(2);

  // Each insert button and the token it hands on.
  auto insert = [this](QPushButton* b, const char* token) {
    // Copied into a string that the lambda captures by value, since the click comes long after
    // this call. The button is returned so the call can be nested in addWidget().
    const std::string name = token;
    connect(b, &QPushButton::clicked, this, [this, name] { emit insertToken(name, false); });
    return b;
  };

  QGroupBox* mem = Frame(this, "Frame_Memoire", QStringLiteral("Mémoire"));
  auto* memGrid = new QGridLayout(mem);
  const struct {
    const char *name, *caption, *token;
  } memButtons[] = {
      {"sys_mem_tot", "&Totale", "mem_t"},     {"sys_mem_uti", "Ut&ilisée", "mem_u"},
      {"sys_mem_lib", "&Libre", "mem_l"},      {"sys_memp_tot", "Pag. tot.", "memp_t"},
      {"sys_memp_uti", "Pag. Uti.", "memp_u"}, {"sys_memp_lib", "Pag. Lib.", "memp_l"}};
  // Three to a row: index 4, "Pag. Uti.", lands in row 1, column 1. The captions go through
  // fromUtf8 because some have accents.
  for (int i = 0; i < 6; ++i)
    memGrid->addWidget(
        insert(Button(mem, memButtons[i].name, QString::fromUtf8(memButtons[i].caption)),
               memButtons[i].token),
        i / 3, i % 3);
  col->addWidget(mem);

  QGroupBox* misc = Frame(this, "Frame_Divers_systeme", QStringLiteral("Divers"));
  auto* miscGrid = new QGridLayout(misc);
  miscGrid->addWidget(insert(Button(misc, "sys_date", QStringLiteral("&Date")), "date"), 0, 0);
  miscGrid->addWidget(insert(Button(misc, "sys_heure", QStringLiteral("&Heure")), "time"), 0, 1);
  externalIp_ =
      Button(misc, "sys_ipext", QStringLiteral("&IP externe"), QStringLiteral("Votre IP externe"));
  externalIp_->setEnabled(false);  // until a prefix to exclude is given
  insert(externalIp_, "ipext");
  miscGrid->addWidget(externalIp_, 0, 2);
  miscGrid->addWidget(insert(Button(misc, "sys_uptime", QStringLiteral("&UpTime"),
                                    QStringLiteral("Temps depuis lequel le système est démarré")),
                             "uptime"),
                      1, 0);
  miscGrid->addWidget(insert(Button(misc, "sys_upload", QStringLiteral("U&pload"),
                                    QStringLiteral("Total d'upload")),
                             "upload"),
                      1, 1);
  miscGrid->addWidget(insert(Button(misc, "sys_download", QStringLiteral("D&ownload"),
                                    QStringLiteral("Total de download")),
                             "download"),
                      1, 2);
  excludeLocalIp_ = new QCheckBox(QStringLiteral("Exclure IP locale"), misc);
  excludeLocalIp_->setObjectName(QStringLiteral("Check1"));
  excludeLocalIp_->setAccessibleName(excludeLocalIp_->text());
  miscGrid->addWidget(excludeLocalIp_, 2, 0, 1, 3);
  // clicked comes from the user's action only; a state set by code does not send it.
  connect(excludeLocalIp_, &QCheckBox::clicked, this, &SystemPanel::excludeIpClicked);
  // The machine's vitals: one button, a menu of them, each entry naming its token.
  QPushButton* machine =
      Button(misc, "sys_machine", QStringLiteral("&Machine"),
             QStringLiteral("Valeurs de la machine : charge, températures, débits..."));
  auto* vitals = new QMenu(machine);
  vitals->setObjectName(QStringLiteral("mnuMachine"));
  // A QMenu does not show its actions' tooltips unless told to, and here they carry the token's
  // name.
  vitals->setToolTipsVisible(true);
  for (const VitalEntry& e : VitalEntries()) {
    // Each action's lambda needs its own copy, as it runs after the loop has ended.
    const std::string token = e.token;
    QAction* a = vitals->addAction(FromCp1252(e.label));
    a->setObjectName(QStringLiteral("sys_machine_%1").arg(QLatin1String(e.token)));
    a->setToolTip(QStringLiteral("%%") + QLatin1String(e.token));
    connect(a, &QAction::triggered, this, [this, token] { emit insertToken(token, false); });
  }
  machine->setMenu(vitals);
  miscGrid->addWidget(machine, 3, 0, 1, 3);
  // The rates' interface; the first entry follows the default route as it changes.
  interface_ = Combo(misc, "interface_reseau", QStringLiteral("Interface des débits"), false);
  interface_->setToolTip(QStringLiteral("Interface réseau des débits montant et descendant"));
  // activated is sent for a user's choice only, so FillInterfaces() can clear and select without
  // announcing a new interface.
  connect(interface_, &QComboBox::activated, this, [this](int index) {
    // The first entry is sent as an empty name, so its label is never taken for an interface.
    emit interfaceChosen(index <= 0 ? std::string() : ToCp1252(interface_->itemText(index)));
  });
  miscGrid->addWidget(interface_, 4, 0, 1, 3);
  col->addWidget(misc);

  QGroupBox* disks = Frame(this, "Frame_Disques", QStringLiteral("Disque(s)"));
  auto* diskGrid = new QGridLayout(disks);
  drives_ = Combo(disks, "Combo_Disque", QStringLiteral("Disques"), false);
  diskGrid->addWidget(drives_, 0, 0, 1, 2);
  QPushButton* diskInsert = Button(disks, "sys_inser", QStringLiteral("Insérer"));
  connect(diskInsert, &QPushButton::clicked, this, &SystemPanel::DiskInsertClicked);
  diskGrid->addWidget(diskInsert, 0, 2);
  const char* figures[] = {"Libre", "Utilise", "Total"};
  for (int i = 0; i < 3; ++i) {
    // The button's position is the figure number that DiskInsertClicked() passes on: 0 for
    // "Libre", 1 for "Utilise", 2 for "Total".
    diskFigure_[i] =
        Option(disks, QStringLiteral("Type_Disque_%1").arg(i), QString::fromUtf8(figures[i]));
    diskFigure_[i]->setChecked(i == 0);
    diskGrid->addWidget(diskFigure_[i], 1, i);
  }
  col->addWidget(disks);
  // The stretch takes up spare height, so the frames stay together at the top.
  col->addStretch(1);
}

// Adds to what the list already holds, unlike FillInterfaces(), which starts by clearing.
void SystemPanel::FillDrives(const std::vector<std::string>& entries) {
  for (const auto& entry : entries) drives_->addItem(FromCp1252(entry));
  // A combo box selects its first entry when it goes from empty to filled; -1 takes that choice
  // back.
  drives_->setCurrentIndex(-1);
}

void SystemPanel::FillInterfaces(const std::vector<std::string>& names, const std::string& chosen) {
  interface_->clear();
  interface_->addItem(QStringLiteral("Route par défaut"));
  for (const auto& name : names) interface_->addItem(FromCp1252(name));
  // One set but gone now (a USB adapter unplugged) stays chosen, for when it comes back.
  if (!chosen.empty() && interface_->findText(FromCp1252(chosen)) < 0)
    interface_->addItem(FromCp1252(chosen));
  // The search finds a name that is set, since a missing one was added just above. With eth0 and
  // wlan0 listed and usb0 chosen, usb0 is appended and selected at index 3, after the default
  // route at 0.
  interface_->setCurrentIndex(chosen.empty() ? 0 : interface_->findText(FromCp1252(chosen)));
}

void SystemPanel::SetExternalIpEnabled(bool on) {
  externalIp_->setEnabled(on);
}

void SystemPanel::DiskInsertClicked() {
  const int checked = CheckedIndex(diskFigure_);
  const int figure = checked < 0 ? 2 : checked;  // none checked reads as the last
  // The flag is true here, unlike for the other buttons, because DiskInsertToken() supplies the
  // complete token. With no drive chosen, currentText() is empty and is passed on that way.
  emit insertToken(DiskInsertToken(figure, ToCp1252(drives_->currentText())), true);
}

}  // namespace pixelune
