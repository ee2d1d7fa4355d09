// A log of the operations of other parts that the interpreter, its commands
// and the input routing call, for tests and traces.
#pragma once

#include <string>
#include <utility>
#include <vector>

// While a log is set, every operation of another part called through
// RUN_OPERATION is appended to it as "name(arg,arg)". Returns the previous
// log.
std::vector<std::string>* set_operation_log(std::vector<std::string>* log);
bool operation_log_enabled();
void log_operation(std::string entry);

inline std::string operation_argument(const std::string& text) { return text; }
inline std::string operation_argument(const char* text) { return text; }
inline std::string operation_argument(int value) { return std::to_string(value); }
// A list of texts as "[a|b]".
inline std::string operation_argument(const std::vector<std::string>& texts) {
  std::string joined = "[";
  for (size_t i = 0; i < texts.size(); ++i) joined += (i == 0 ? "" : "|") + texts[i];
  return joined + "]";
}

template <typename... Args>
std::string describe_operation(const char* name, const Args&... args) {
  std::string entry = std::string(name) + "(";
  bool first = true;
  ((entry += (first ? "" : ",") + operation_argument(args), first = false), ...);
  return entry + ")";
}

// Operations called from inside a logged operation are not logged: the log
// shows what the caller asked for, not how it was done.
class OperationScope {
 public:
  OperationScope();
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  static bool outermost();
};

template <typename Fn, typename... Args>
decltype(auto) call_operation(const char* name, Fn&& fn, Args&&... args) {
  if (operation_log_enabled() && OperationScope::outermost()) log_operation(describe_operation(name, args...));
  OperationScope scope;
  return fn(std::forward<Args>(args)...);
}

// Calls an operation by its name, logged while an operation log is set.
#define RUN_OPERATION(fn, ...) call_operation(#fn, fn __VA_OPT__(, ) __VA_ARGS__)
