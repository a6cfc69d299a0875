#include "win_text.h"

#include "common/cp1252.h"
#include "win_api.h"

namespace pixelune {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                          nullptr, nullptr);
  return out;
}

std::string WinErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return "fichier ou dossier absent";
    case ERROR_DIRECTORY:
      return "un élément du chemin n'est pas un dossier";
    case ERROR_DIR_NOT_EMPTY:
      return "dossier non vide";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return "existe déjà";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return "nom trop long";
    case ERROR_NOT_SAME_DEVICE:
      return "pas sur le même système de fichiers";
    case ERROR_FILE_TOO_LARGE:
      return "fichier trop gros";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "disque plein";
    case ERROR_WRITE_PROTECT:
      return "système de fichiers en lecture seule";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "trop de fichiers ouverts";
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "permission refusée";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case WSAEADDRINUSE:
      return "déjà utilisé par un autre programme";
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_UNIT:
      return "périphérique absent";
    case ERROR_NOT_READY:
      return "aucun support dans le lecteur";
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_OPERATION_ABORTED:
      return "erreur d'entrée-sortie";
    case ERROR_BAD_COMMAND:
      return "erreur de communication";
    case ERROR_INVALID_HANDLE:
    case WSAEBADF:
      return "descripteur invalide";
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case WSAEINVAL:
      return "argument invalide";
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
    case WSAEOPNOTSUPP:
    case WSAEAFNOSUPPORT:
    case WSAEPROTONOSUPPORT:
      return "non pris en charge";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "mémoire insuffisante";
    case ERROR_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
    case WSAETIMEDOUT:
      return "délai dépassé";
    case WSAECONNREFUSED:
      return "connexion refusée";
    case WSAECONNRESET:
      return "connexion coupée par l'autre bout";
    case WSAECONNABORTED:
      return "connexion abandonnée";
    case WSAESHUTDOWN:
      return "connexion fermée par l'autre bout";
    case WSAENOTCONN:
      return "non connecté";
    case WSAEISCONN:
      return "déjà connecté";
    case WSAEINPROGRESS:
    case WSAEALREADY:
      return "connexion en cours";
    case WSAEADDRNOTAVAIL:
      return "adresse absente de cette machine";
    case WSAENETUNREACH:
      return "réseau injoignable";
    case WSAENETDOWN:
      return "réseau hors service";
    case WSAENETRESET:
      return "connexion coupée par le réseau";
    case WSAEHOSTUNREACH:
      return "machine injoignable";
    case WSAEHOSTDOWN:
      return "machine éteinte";
    case WSAEMSGSIZE:
      return "message trop long";
    case WSAENOBUFS:
      return "plus de mémoire pour le réseau";
    case WSAENOTSOCK:
      return "ce n'est pas une socket";
    case WSAEWOULDBLOCK:
      return "ressource momentanément indisponible";
    case WSAEINTR:
      return "appel interrompu";
    default:
      return "erreur système " + std::to_string(code);
  }
}

std::string WinErrorReason(unsigned long code) {
  return Utf8ToCp1252(WinErrorText(code));
}

}  // namespace pixelune
