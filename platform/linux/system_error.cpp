#include "system_error.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pixelune {

std::string SystemErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "fichier ou dossier absent";
    case ENXIO:
    case ENODEV:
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
      return "erreur système " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

std::string PermissionAdvice(const std::string& device, const DeviceAccess& access,
                             const char* usualGroup) {
  const std::string refused = SystemErrorText(EACCES);
  // Joining a group helps only where the group is the one meant for such ports and may write.
  if (access.group == usualGroup && (access.mode & S_IWGRP) != 0)
    return refused + " ; le port est ouvert aux membres du groupe " + access.group +
           " : sudo adduser $USER " + access.group + ", puis reconnectez-vous";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", access.mode & 07777);
  return refused + " ; " + device + " appartient \xC3\xA0 " + access.owner + " (groupe " +
         access.group + ", mode " + mode +
         ") : ouvrez-le sous ce compte, ou demandez \xC3\xA0 son propri\xC3\xA9taire de vous en "
         "donner l'acc\xC3\xA8s";
}

std::string PermissionText(const std::string& device, const char* usualGroup) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0)
    return PermissionAdvice(device, {usualGroup, usualGroup, 0660}, usualGroup);
  DeviceAccess access{std::to_string(st.st_uid), std::to_string(st.st_gid), st.st_mode};
  if (const struct passwd* p = ::getpwuid(st.st_uid); p != nullptr && p->pw_name != nullptr)
    access.owner = p->pw_name;
  if (const struct group* g = ::getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
    access.group = g->gr_name;
  return PermissionAdvice(device, access, usualGroup);
}

}  // namespace pixelune
