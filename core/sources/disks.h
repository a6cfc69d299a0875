#pragma once
// Free, used and total size of the fixed volumes, which get Windows-style drive letters:
// C for the root filesystem, then D, E ... in mount order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/source_registry.h"
#include "platform/drives.h"
#include "platform/regional_settings.h"

namespace pixelune {

// The name of a Windows drive type number (0 to 6); any other number is "Inconnu".
std::string DriveTypeNameOf(int driveType);

// Bytes as gibibytes rounded half to even to 2 places, written as NumberText: 12,5 or 40.
std::string GibText(std::uint64_t bytes, const RegionalSettings& regional);

class DiskSource : public Source {
 public:
  DiskSource(Drives& drives, const RegionalSettings& regional)
      : drives_(drives), regional_(regional) {}

  // The drive list's entries, whose first characters are the letters of the disk tokens.
  void SetDriveEntries(std::vector<std::string> entries);

  std::span<const TokenRule> Tokens() const override;
  std::span<const std::string> Keys() const override { return keys_; }
  bool BeginLine() override { return true; }
  std::string_view Read(std::size_t token, int index) override;

  // Asks for the fixed volumes once and gives their list entries: "C:\ - " and the label,
  // or the mount point when the volume has none. Letters run C to Z; later volumes are left
  // out. The letters stay as given here until the next call.
  std::vector<std::string> FillDriveList();

  // Only the entry's first character counts; a letter with no volume or a failed query
  // gives "0".
  std::string FreeGb(const std::string& entry);
  std::string UsedGb(const std::string& entry);
  std::string TotalGb(const std::string& entry);

  // "Disque Local" for a listed letter, "Non Valide" for any other root.
  std::string DriveTypeName(const std::string& entry) const;
  // The volume's label (Windows-1252), or the empty text.
  std::string VolumeLabel(const std::string& entry) const;

 private:
  const FixedVolume* VolumeOf(const std::string& entry) const;
  VolumeSpace SpaceOf(const std::string& entry);

  Drives& drives_;
  const RegionalSettings& regional_;
  std::vector<FixedVolume> volumes_;
  std::vector<char> letters_;  // each volume's letter: its own on Windows, else from C on
  std::vector<std::string> entries_;
  std::vector<std::string> keys_;  // the lower-case letter of each entry
  std::string value_;              // the last read
};

// The disk insert button's token: "%%_f", "%%_u" or "%%_t" by the chosen option (0 Libre,
// 1 Utilise, anything else Total) and the lower-case first character of the drive box's
// text, or the prefix alone when the box is empty. It carries its own "%%".
std::string DiskInsertToken(int typeDisqueOption, const std::string& driveBoxText);

// Lower case of one Windows-1252 character.
char LowerCp1252(char c);

}  // namespace pixelune
