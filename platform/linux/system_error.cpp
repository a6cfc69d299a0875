/*
 * Turns errno values into French messages for the user, with a longer one for a refused device
 * that names the group to join.
 */
#include "system_error.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pixelune {

std::string SystemErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "fichier ou dossier absent";
    case ENXIO:
    case ENODEV:
    // Several codes share one text, so callers that must tell them apart need the number itself.
    case EREMOTEIO:  // an I2C slave that does not acknowledge
      return "périphérique absent";
    case EBUSY:
    case ETXTBSY:
    case EADDRINUSE:
      return "déjà utilisé par un autre programme";
    case EACCES:
    case EPERM:
      return "permission refusée";
    case EISDIR:
      return "c'est un dossier";
    case ENOTDIR:
      return "un élément du chemin n'est pas un dossier";
    case ENOSYS:
    case EOPNOTSUPP:
    case ENOTTY:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
      return "non pris en charge";
    case ENOSPC:
    case EDQUOT:
      return "disque plein";
    case EROFS:
      return "système de fichiers en lecture seule";
    case EEXIST:
      return "existe déjà";
    case ENAMETOOLONG:
      return "nom trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case EIO:
      return "erreur d'entrée-sortie";
    case ETIMEDOUT:
      return "délai dépassé";
    case ECONNREFUSED:
      return "connexion refusée";
    case ENOMEM:
      return "mémoire insuffisante";
    default:
      // A code not listed above keeps its number and the system's own description.
      return "erreur système " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

std::string PermissionText(const std::string& device, const char* usualGroup) {
  // usualGroup must not be null; it is the name used when the device gives no better one.
  std::string name = usualGroup;
  struct stat st {};
  // The device's own group wins, unless stat fails, the gid is 0 or the gid has no name.
  if (::stat(device.c_str(), &st) == 0 && st.st_gid != 0)
    if (const struct group* g = ::getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
      name = g->gr_name;
  // For a device of group dialout the advice reads "sudo adduser $USER dialout"; $USER stays as
  // written for the shell to expand.
  return SystemErrorText(EACCES) + " ; le port est ouvert aux membres du groupe " + name +
         " : sudo adduser $USER " + name + ", puis reconnectez-vous";
}

}  // namespace pixelune
