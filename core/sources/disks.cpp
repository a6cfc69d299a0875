/*
 * Gives the fixed volumes drive letters and turns their sizes into text for the disk tokens.
 * FillDriveList fills volumes_ and letters_, two parallel vectors that VolumeOf searches by an
 * entry's first character; until it has run, no letter matches and the sizes are zero.
 * SetDriveEntries separately stores the entries and their keys, also index for index, and Read
 * uses the index to pick the entry whose size it formats.
 */
#include "sources/disks.h"

#include "common/cp1252.h"
#include "engine/number_format.h"

namespace pixelune {
namespace {

// C to Z makes 24 letters.
constexpr int kMaxLetters = 'Z' - 'C' + 1;

char UpperCp1252(char c) {
  // Compared as unsigned, because plain char may be signed and accented bytes would then be
  // negative.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // Accented letters sit 32 apart like the ASCII ones, so 0xE9 becomes 0xC9. 0xF7 is the division
  // sign and has no upper case.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  return c;
}

// The letter of a drive's root as Windows names it ("D:\\"), 0 for any other mount point.
char RootLetter(const std::string& mountPoint) {
  // Accepts "D:", "D:\" and "D:/"; a path such as "/home" or "D:\data" gives 0.
  if (mountPoint.size() < 2 || mountPoint.size() > 3 || mountPoint[1] != ':') return 0;
  if (mountPoint.size() == 3 && mountPoint[2] != '\\' && mountPoint[2] != '/') return 0;
  const char letter = UpperCp1252(mountPoint[0]);
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

}  // namespace

char LowerCp1252(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);  // Š Œ Ž
  if (u == 0x9F) return static_cast<char>(0xFF);                              // Ÿ
  return c;
}

std::string DriveTypeNameOf(int driveType) {
  switch (driveType) {
    case 1:
      return "Non Valide";
    case 2:
      return "Disquette 3\xBD pouces";
    case 3:
      return "Disque Local";
    case 4:
      return "Lecteur R\xE9seau";
    case 5:
      return "Disque CD-ROM";
    case 6:
      return "Lecteur de Disque en RAM";
    default:
      return "Inconnu";
  }
}

std::string GibText(std::uint64_t bytes, const RegionalSettings& regional) {
  // Dividing as double keeps the fraction: 13421772800 bytes give 12.5.
  const double gib = static_cast<double>(bytes) / 1024.0 / 1024.0 / 1024.0;
  return NumberText(RoundHalfEven2(gib), regional);
}

std::vector<std::string> DiskSource::FillDriveList() {
  volumes_ = drives_.FixedVolumes();
  // Cut before letters are given out: the last index is then 23, and 'C' + 23 is 'Z'.
  if (volumes_.size() > kMaxLetters) volumes_.resize(kMaxLetters);
  letters_.clear();
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    const FixedVolume& v = volumes_[i];
    // A Windows drive keeps its own letter, so that %%_fd is drive D: whatever comes before
    // it; a Linux volume gets the next one from C on, in the order the system lists them.
    const char own = RootLetter(v.mountPoint);
    // The index counts every volume, so a third volume without its own letter gets E.
    letters_.push_back(own != 0 ? own : static_cast<char>('C' + i));
    // The letter must come first, since VolumeOf and SetDriveEntries look only at an entry's first
    // character.
    std::string entry(1, letters_.back());
    entry += ":\\ - ";
    // Without a label the mount point tells the volumes apart.
    entry += v.label.empty() ? Utf8ToCp1252(v.mountPoint) : v.label;
    entries.push_back(std::move(entry));
  }
  return entries;
}

const FixedVolume* DiskSource::VolumeOf(const std::string& entry) const {
  if (entry.empty()) return nullptr;
  // letters_ holds upper case only, so an entry starting with "d" finds drive D as well.
  const char letter = UpperCp1252(entry[0]);
  for (std::size_t i = 0; i < letters_.size(); ++i)
    if (letters_[i] == letter) return &volumes_[i];
  return nullptr;
}

VolumeSpace DiskSource::SpaceOf(const std::string& entry) {
  const FixedVolume* v = VolumeOf(entry);
  if (!v) return {};
  // A failed query counts as zero free and zero total, which is formatted like an unknown letter.
  VolumeSpace space = drives_.Space(v->mountPoint).value_or(VolumeSpace{});
  // Keeps the unsigned subtraction in UsedGb from wrapping: 12 free of 10 total becomes 10 free,
  // so 0 used.
  if (space.freeBytes > space.totalBytes) space.freeBytes = space.totalBytes;
  return space;
}

std::string DiskSource::FreeGb(const std::string& entry) {
  return GibText(SpaceOf(entry).freeBytes, regional_);
}

std::string DiskSource::UsedGb(const std::string& entry) {
  // Both figures come from one query, so the difference belongs to a single moment.
  const VolumeSpace s = SpaceOf(entry);
  return GibText(s.totalBytes - s.freeBytes, regional_);
}

std::string DiskSource::TotalGb(const std::string& entry) {
  return GibText(SpaceOf(entry).totalBytes, regional_);
}

std::string DiskSource::DriveTypeName(const std::string& entry) const {
  return DriveTypeNameOf(VolumeOf(entry) ? 3 : 1);
}

std::string DiskSource::VolumeLabel(const std::string& entry) const {
  const FixedVolume* v = VolumeOf(entry);
  return v ? v->label : std::string();
}

std::string DiskInsertToken(int typeDisqueOption, const std::string& driveBoxText) {
  std::string token = typeDisqueOption == 0 ? "%%_f" : typeDisqueOption == 1 ? "%%_u" : "%%_t";
  // Option 1 with a box text starting with "D" gives "%%_ud", the lower-case form that keys_ also
  // uses.
  if (!driveBoxText.empty()) token += LowerCp1252(driveBoxText[0]);
  return token;
}

void DiskSource::SetDriveEntries(std::vector<std::string> entries) {
  entries_ = std::move(entries);
  keys_.clear();
  // An empty entry still gets a key, an empty one, so that keys_ and entries_ keep the same
  // indexes.
  for (const std::string& e : entries_)
    keys_.push_back(e.empty() ? "" : std::string(1, LowerCp1252(e[0])));
}

std::span<const TokenRule> DiskSource::Tokens() const {
  // The order matters: Read takes 0 as free, 1 as used and anything else as total.
  static constexpr TokenRule kTokens[] = {
      {"%%_f", TokenForm::kKeyed}, {"%%_u", TokenForm::kKeyed}, {"%%_t", TokenForm::kKeyed}};
  return kTokens;
}

std::string_view DiskSource::Read(std::size_t token, int index) {
  // The index is a position in Keys() and is not checked here, so it must be within entries_.
  const std::string& entry = entries_[static_cast<std::size_t>(index)];
  // The text is kept in the member because the returned view points into it; the next Read
  // replaces it.
  value_ = token == 0 ? FreeGb(entry) : token == 1 ? UsedGb(entry) : TotalGb(entry);
  return value_;
}

}  // namespace pixelune
