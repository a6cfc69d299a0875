#include "about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixelune {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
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
  auto* close = new QPushButton(QStringLiteral("&Fermer"), this);
  close->setObjectName(QStringLiteral("cmdOK"));
  close->setAccessibleName(QStringLiteral("Fermer"));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  layout->addWidget(name, 0, Qt::AlignHCenter);
  layout->addWidget(version, 0, Qt::AlignHCenter);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

}  // namespace pixelune
