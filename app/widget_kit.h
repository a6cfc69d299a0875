#pragma once
// Text conversion at the GUI edge and the small control makers every window shares: each
// control gets its design name and what a screen reader should announce.
#include <QString>
#include <string>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

namespace pixelune {

QString FromCp1252(const std::string& s);
std::string ToCp1252(const QString& s);

// What a screen reader announces for a caption: the text without its access-key marks.
QString WithoutAccessKey(QString caption);

QPushButton* Button(QWidget* parent, const char* name, const QString& caption,
                    const QString& tip = {});
QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption);
QGroupBox* Frame(QWidget* parent, const char* name, const QString& title);

}  // namespace pixelune
