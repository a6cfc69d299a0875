#pragma once
// Runs the user's variables from the window's event loop: a read notifier per descriptor they
// wait on (a command's pipes, its end) and a single-shot timer for their next fetch or
// timeout. The variables decide everything; this only wakes them.
#include <QObject>
#include <map>
#include <vector>

#include "sources/user_variables.h"

class QSocketNotifier;
class QTimer;

namespace pixelune {

class UserVariablesPump : public QObject {
  Q_OBJECT
 public:
  UserVariablesPump(UserVariables& variables, const Clock& clock, QObject* parent);
  ~UserVariablesPump() override;

 private:
  struct Pair {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  void Sync();
  void Wake();
  void Run();

  UserVariables& variables_;
  const Clock& clock_;
  std::map<int, Pair> watched_;
  std::vector<UserVariableWait> waits_;
  QTimer* timer_ = nullptr;
  bool scheduled_ = false;
};

}  // namespace pixelune
