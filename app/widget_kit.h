#pragma once
// Text conversion at the GUI edge and the small control makers every window shares: each
// control gets its design name and what a screen reader should announce.
#include <QString>
#include <span>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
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
// A combo box's name reaches a screen reader on Linux only through a label or, when it is
// editable, through its line edit: Qt names the box itself by its current value.
QComboBox* Combo(QWidget* parent, const char* name, const QString& accessible, bool editable);
// Sets the name a screen reader gives the box, on its line edit too.
void NameCombo(QComboBox* combo, const QString& accessible);
// A caption in front of a control; a screen reader reads `accessible` as the control's label.
QLabel* BuddyLabel(QWidget* parent, const char* name, const QString& caption,
                   const QString& accessible, QWidget* buddy);
// The least width at which the box shows `longest` whole, at its font.
void FitWidthTo(QComboBox* combo, const QString& longest);
void FitWidthTo(QLineEdit* edit, const QString& longest);
// "Jeu de caractères du module" in its frame with these choices (Windows-1252), the first
// selected.
QGroupBox* CharsetFrame(QWidget* parent, const char* frameName, QComboBox*& combo,
                        std::span<const char* const> choices);
// Gives the box these choices, unless it has them already; the choice stays where it can.
void SetCharsetChoices(QComboBox* combo, std::span<const char* const> choices);
QLineEdit* Edit(QWidget* parent, const QString& name, const QString& accessible);

// An option cannot be unchecked while its group is exclusive.
void ClearOption(QRadioButton* o);
// The index of the checked option, or -1.
int CheckedIndex(std::span<QRadioButton* const> options);

// Tab enters a group of options on its checked one (the first while none is), and Tab again
// leaves the group; the arrow keys move within it.
void TabStopOnChecked(std::span<QRadioButton* const> options);

// Panels hold many controls in little room: tight frames keep every button at full height.
void Compact(QWidget* panel);

}  // namespace pixelune
