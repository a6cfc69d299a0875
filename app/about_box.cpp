/*
 * Builds the dialog entirely in its constructor: three centred labels above a close button,
 * stacked in one layout. The dialog is modeless and deletes itself when closed, so whoever opened
 * it must not keep using a plain pointer to it afterwards.
 */
#include "about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixelune {

AboutBox::AboutBox(const std::string& settingsDir, bool portable, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("À propos de Pixelune"));
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("Pixelune"), this);
  name->setObjectName(QStringLiteral("lblTitle"));
  QFont big = name->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  name->setFont(big);
  auto* version =
      new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(PIXELUNE_VERSION)), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  const QString dir = QString::fromStdString(settingsDir);
  auto* folder = new QLabel(portable ? QStringLiteral("Paramètres à côté du "
                                                      "programme : %1")
                                           .arg(dir)
                                     : QStringLiteral("Paramètres : %1").arg(dir),
                            this);
  folder->setObjectName(QStringLiteral("lblSettingsDir"));
  // Mouse selection lets the user copy the folder's path out of the label.
  folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* close = new QPushButton(QStringLiteral("&Fermer"), this);
  close->setObjectName(QStringLiteral("cmdOK"));
  close->setAccessibleName(QStringLiteral("Fermer"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  layout->addWidget(name, 0, Qt::AlignHCenter);
  layout->addWidget(version, 0, Qt::AlignHCenter);
  layout->addWidget(folder, 0, Qt::AlignHCenter);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  // Taken once the layout holds its widgets, otherwise the hint would not count them. The width is
  // at least 260 pixels and the height is left to the hint: 200 by 150 becomes 260 by 150, while a
  // long path that asks for 400 keeps 400.
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

}  // namespace pixelune
