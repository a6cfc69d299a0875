#pragma once
// A windowed program started from a console has no output of its own there: while one of
// these lives, whatever of stdout and stderr goes nowhere writes to the console it was typed
// in, in UTF-8 as the suite's texts are.
namespace pixelune {

class ParentConsole {
 public:
  ParentConsole();
  // Flushes, gives the console its code page back and leaves it.
  ~ParentConsole();
  ParentConsole(const ParentConsole&) = delete;
  ParentConsole& operator=(const ParentConsole&) = delete;

  bool Attached() const { return attached_; }

 private:
  bool attached_ = false;
  unsigned codePage_ = 0;
};

}  // namespace pixelune
