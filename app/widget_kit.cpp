#include "widget_kit.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "common/cp1252.h"

namespace pixelune {

QString FromCp1252(const std::string& s) {
  return QString::fromStdString(Cp1252ToUtf8(s));
}

std::string ToCp1252(const QString& s) {
  return Utf8ToCp1252(s.toStdString());
}

QString WithoutAccessKey(QString caption) {
  caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  caption.remove(QLatin1Char('&'));
  caption.replace(QStringLiteral("\x01"), QLatin1String("&"));
  return caption.trimmed();
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(WithoutAccessKey(caption));
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption) {
  auto* o = new QRadioButton(caption, parent);
  o->setObjectName(name);
  o->setAccessibleName(WithoutAccessKey(caption));
  return o;
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& title) {
  auto* f = new QGroupBox(title, parent);
  f->setObjectName(QLatin1String(name));
  f->setAccessibleName(WithoutAccessKey(title).remove(QLatin1Char(':')).trimmed());
  return f;
}

}  // namespace pixelune
