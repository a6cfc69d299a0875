/*
 * Turns an errno value into French words and, for a device that refused to open, into advice on
 * getting access. One switch holds the wording in UTF-8, and the Windows-1252 form is converted
 * from it, so a text is changed in one place. The advice opens with the switch's EACCES words,
 * then takes one of two endings from the device's group and mode, which are passed in or looked up
 * from its path.
 */
#include "system_error.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/cp1252.h"

namespace pixelune {

// Works from the number it is given and does not read errno, so a caller saves errno before any
// cleanup call that could change it. Two names for the same number cannot both have a label here:
// the switch would not compile.
std::string SystemErrorText(int err) {
  switch (err) {
    // Files and folders.
    case ENOENT:
      return "fichier ou dossier absent";
    case EISDIR:
      return "c'est un dossier";
    case ENOTDIR:
      return "un élément du chemin n'est pas un dossier";
    case ENOTEMPTY:
      return "dossier non vide";
    case EEXIST:
      return "existe déjà";
    case ENAMETOOLONG:
      return "nom trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EMLINK:
      return "trop de liens";
    case EXDEV:
      return "pas sur le même système de fichiers";
    case EFBIG:
    case EOVERFLOW:
      return "fichier trop gros";
    // EDQUOT is the user's own quota running out, which can happen while the disk still has room.
    case ENOSPC:
    case EDQUOT:
      return "disque plein";
    case EROFS:
      return "système de fichiers en lecture seule";
    case ESTALE:
      return "fichier disparu du serveur";
    case EUCLEAN:
      return "système de fichiers à réparer";
    case ENOLCK:
      return "plus de verrou disponible";
    case EDEADLK:
      return "verrou en attente mutuelle";
    case ESPIPE:
      return "position impossible sur ce fichier";
    case ENODATA:
      return "aucune donnée";
    case EILSEQ:
      return "suite d'octets invalide";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case EACCES:
    case EPERM:
      return "permission refusée";
    case ETXTBSY:
    case EBUSY:
    case EADDRINUSE:
      return "déjà utilisé par un autre programme";
    // Devices and ports.
    case ENXIO:
    case ENODEV:
    case EREMOTEIO:  // an I2C slave that does not acknowledge
      return "périphérique absent";
    case ENOMEDIUM:
      return "aucun support dans le lecteur";
    case EMEDIUMTYPE:
      return "type de support inattendu";
    case EIO:
      return "erreur d'entrée-sortie";
    case ECOMM:
      return "erreur de communication";
    case ENOLINK:
      return "lien rompu";
    case EBADF:
      return "descripteur invalide";
    case EINVAL:
      return "argument invalide";
    case ERANGE:
    case EDOM:
      return "valeur hors limites";
    case EFAULT:
      return "adresse mémoire invalide";
    case ENOSYS:
    case EOPNOTSUPP:
    // ENOTTY is what ioctl answers when a device does not know the request, so it belongs here
    // despite its name.
    case ENOTTY:
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
    case EPFNOSUPPORT:
    case ENOPROTOOPT:
      return "non pris en charge";
    // Sockets.
    case ECONNREFUSED:
      return "connexion refusée";
    case ECONNRESET:
      return "connexion coupée par l'autre bout";
    case ECONNABORTED:
      return "connexion abandonnée";
    case EPIPE:
    case ESHUTDOWN:
      return "connexion fermée par l'autre bout";
    case ENOTCONN:
      return "non connecté";
    case EISCONN:
      return "déjà connecté";
    case EINPROGRESS:
    case EALREADY:
      return "connexion en cours";
    case EADDRNOTAVAIL:
      return "adresse absente de cette machine";
    case EDESTADDRREQ:
      return "adresse de destination manquante";
    case ENETUNREACH:
      return "réseau injoignable";
    case ENETDOWN:
      return "réseau hors service";
    case ENETRESET:
      return "connexion coupée par le réseau";
    case EHOSTUNREACH:
      return "machine injoignable";
    case EHOSTDOWN:
      return "machine éteinte";
    case ENONET:
      return "machine absente du réseau";
    case ETIMEDOUT:
      return "délai dépassé";
    case EMSGSIZE:
      return "message trop long";
    case ENOBUFS:
      return "plus de mémoire pour le réseau";
    case EPROTO:
    case EPROTOTYPE:
    case EBADMSG:
      return "erreur de protocole";
    case ENOTSOCK:
      return "ce n'est pas une socket";
    case ETOOMANYREFS:
      return "trop de références";
    // Any call.
    case EAGAIN:
      // EWOULDBLOCK has the same value on Linux, so it gets these words too.
      return "ressource momentanément indisponible";
    case EINTR:
      return "appel interrompu";
    case ENOMEM:
      return "mémoire insuffisante";
    case ECANCELED:
      return "opération annulée";
    default: {
      // The library's text is English under most locales: only the symbol's name goes with
      // the number.
      const char* name = ::strerrorname_np(err);
      // The symbol is null for a number the library does not know, and the text then ends at the
      // number: 9999 gives "erreur système 9999".
      return "erreur système " + std::to_string(err) + (name ? std::string(" (") + name + ")" : "");
    }
  }
}

std::string SystemErrorReason(int err) {
  return Utf8ToCp1252(SystemErrorText(err));
}

std::string PermissionAdvice(const std::string& device, const DeviceAccess& access,
                             const char* usualGroup) {
  const std::string refused = SystemErrorText(EACCES);
  // Joining a group helps only where the group is the one meant for such ports and may write.
  if (access.group == usualGroup && (access.mode & S_IWGRP) != 0)
    return refused + " ; le port est ouvert aux membres du groupe " + access.group +
           " : sudo adduser $USER " + access.group + ", puis reconnectez-vous";
  // The mask drops the file type and keeps the permission, set-id and sticky bits: a character
  // device's 020660 prints as "0660". Four octal digits at most, so the buffer has room to spare.
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", access.mode & 07777);
  // The escapes are UTF-8 bytes (\xC3\xA0 is "à"), matching the text they are joined to. A hex
  // escape takes in every hex digit after it, so the character that follows one must not be 0-9 or
  // a-f.
  return refused + " ; " + device + " appartient \xC3\xA0 " + access.owner + " (groupe " +
         access.group + ", mode " + mode +
         ") : ouvrez-le sous ce compte, ou demandez \xC3\xA0 son propri\xC3\xA9taire de vous en "
         "donner l'acc\xC3\xA8s";
}

std::string PermissionText(const std::string& device, const char* usualGroup) {
  struct stat st {};
  // stat follows symbolic links, so a link to a port is judged by the device behind it. On failure
  // the made-up mode 0660 has the group write bit and the group equals usualGroup, which leads to
  // the adduser advice.
  if (::stat(device.c_str(), &st) != 0)
    return PermissionAdvice(device, {usualGroup, usualGroup, 0660}, usualGroup);
  // The numbers stand in until a name is found. A group id 1234 with no entry stays "1234", which
  // does not match a name such as "dialout", so the owner, group and mode are shown instead.
  DeviceAccess access{std::to_string(st.st_uid), std::to_string(st.st_gid), st.st_mode};
  if (const struct passwd* p = ::getpwuid(st.st_uid); p != nullptr && p->pw_name != nullptr)
    access.owner = p->pw_name;
  if (const struct group* g = ::getgrgid(st.st_gid); g != nullptr && g->gr_name != nullptr)
    access.group = g->gr_name;
  return PermissionAdvice(device, access, usualGroup);
}

}  // namespace pixelune
